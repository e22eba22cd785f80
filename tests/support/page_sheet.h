// The sheet that ends every page a body tab shows, the composer's entry
// pages and the pages a dictionary makes for a link alike, as the tests
// expect its bytes: written out here by hand, once for all of them.
#pragma once

#include <string>

namespace test_support {

// Just before "</body></html>": links keep to their text.
inline const std::string kExpectedLinkSheet =
    "<style type=\"text/css\">"
    " a[href], a[href] :not(img, br, ruby, rb, rt, rp, rtc) { display: inline !important; }"
    " a[href], a[href] * { float: none !important; }"
    " a[href], a[href] :not(img) { width: auto !important; height: auto !important;"
    " min-width: 0 !important; min-height: 0 !important; }"
    " a[href] * { padding: 0 !important; margin: 0 !important; border-width: 0 !important;"
    " letter-spacing: normal !important; word-spacing: normal !important; } </style>";

}  // namespace test_support
