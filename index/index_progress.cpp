#include "index/index_progress.h"

std::function<void(unsigned interval)> IndexProgressCallback;
thread_local bool IndexProgressMuted = false;
