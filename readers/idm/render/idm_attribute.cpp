#include "readers/idm/render/idm_attribute.h"

bool GetAttribute(std::string_view tag, std::string_view name, std::string& value) {
  std::string key(name);
  key.append("=\"");
  const size_t at = tag.find(key);
  if (at == std::string_view::npos) return false;
  const size_t begin = at + key.size();
  const size_t close = tag.find('"', begin);
  if (close == std::string_view::npos) return false;
  std::string_view v = tag.substr(begin, close - begin);
  if (const size_t slash = v.rfind('/'); slash != std::string_view::npos) v.remove_prefix(slash + 1);
  value.assign(v);
  return true;
}
