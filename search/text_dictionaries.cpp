/*
 * The cast needs the complete CVRTextDic type, hence the include.
 */
#include "search/text_dictionaries.h"

#include "userdic/text_dic.h"

CVRTextDic* AsTextDictionary(CVRDictionary* dic) { return dynamic_cast<CVRTextDic*>(dic); }
