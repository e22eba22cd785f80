// The text user dictionaries among the registered ones: they have no index
// files, so every search asks them directly. One run-time type test, kept
// here so that the searches need only this header.
#pragma once

class CVRDictionary;
class CVRTextDic;

// The text user dictionary that `dic` is, or null (also for null).
CVRTextDic* AsTextDictionary(CVRDictionary* dic);
