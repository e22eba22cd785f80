// The viewer's log category: window start, hand-offs and messages between
// windows. Quiet unless QT_LOGGING_RULES turns on "vocabrine.windows.info".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWindows)
