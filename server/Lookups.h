#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vat {

class Store;

// Reads and checks shared by the method groups. The Require* functions refuse with a text
// naming the value.
namespace lookups {

constexpr std::int64_t kPublicTemplateId = 0;

std::optional<std::string> TemplateName(Store& store, std::int64_t id);
std::string RequireTemplate(Store& store, std::int64_t id);              // returns its name
std::string RequireChangeableTemplate(Store& store, std::int64_t id);    // not the public one
std::int64_t UserRights(Store& store, const std::string& user);
void RequireItemRight(Store& store, const std::string& user);
std::optional<std::string> AttributeName(Store& store, std::string_view code);
// Hands out the next `count` sequence numbers of a template's items; returns the first.
std::int64_t ReserveItemNumbers(Store& store, std::int64_t templateId, std::int64_t count);
// Sets a template's counter back to its highest item (after deletions).
void ResetItemCounter(Store& store, std::int64_t templateId);

}  // namespace lookups
}  // namespace vat
