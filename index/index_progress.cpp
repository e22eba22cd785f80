#include "index/index_progress.h"

std::function<void(unsigned interval)> IndexProgressCallback;
