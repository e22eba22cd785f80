/*
 * Cuts an attribute's value out of a raw tag token by byte search: AttributeView finds it and
 * returns a view into the tag, GetAttribute copies that view into the caller's string.
 */
#include "readers/idm/render/idm_attribute.h"

std::optional<std::string_view> AttributeView(std::string_view tag, std::string_view name) {
  // name + "=\"", looked for without making it: name, then the two bytes.
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const size_t quote = at + name.size();
    if (tag.substr(quote, 2) != "=\"") continue;
    const size_t begin = quote + 2;
    const size_t close = tag.find('"', begin);
    // Giving up here is final: a later match would need a quote of its own after begin, and there
    // is none.
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view v = tag.substr(begin, close - begin);
    if (const size_t slash = v.rfind('/'); slash != std::string_view::npos) v.remove_prefix(slash + 1);
    return v;
  }
  return std::nullopt;
}

bool GetAttribute(std::string_view tag, std::string_view name, std::string& value) {
  const std::optional<std::string_view> v = AttributeView(tag, name);
  if (!v) return false;
  value.assign(*v);
  return true;
}
