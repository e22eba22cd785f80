// The Royal French-Japanese probe: the product's contents folder.
#pragma once

#include <string>

// True when folder ends in "/Royal/Contents/fr" (case-sensitive, no
// trailing separator) and holds "itemPages/A/A-00001.htm"; title is then
// "ロワイヤル仏和中辞典 第2版" (UTF-8) and pagePath that page's path. On
// false both stay as they were.
bool DetectRoyalFJ(const char* folder, std::string& title, std::string& pagePath);
