/*
 * Keeps a material's properties in one small vector searched linearly by name. Setters go through
 * slot(), which finds or appends the entry and stamps its kind, then write the one field that kind
 * uses. Getters go through find() and return that field only when the stored kind matches, so a
 * wrong kind reads like a missing name.
 */
#include "engine/graphic.h"

#include <algorithm>

namespace valkor {

const Material::Property* Material::find(std::string_view name) const {
  auto it = std::find_if(properties_.begin(), properties_.end(),
                         [&](const Property& p) { return p.name == name; });
  return it == properties_.end() ? nullptr : &*it;
}

Material::Property& Material::slot(std::string_view name, Property::Kind kind) {
  auto it = std::find_if(properties_.begin(), properties_.end(),
                         [&](const Property& p) { return p.name == name; });
  if (it == properties_.end()) {
    Property p;
    p.name = std::string(name);
    properties_.push_back(std::move(p));
    // push_back may reallocate and invalidate iterators, so the iterator is taken afresh from the
    // new last entry.
    it = properties_.end() - 1;
  }
  // Only the kind changes; fields written under an earlier kind keep their values, hidden by the
  // getters' kind test.
  it->kind = kind;
  return *it;
}

void Material::setFloat(std::string_view name, float value) { slot(name, Property::Kind::Float).value = value; }
void Material::setColor(std::string_view name, Color color) { slot(name, Property::Kind::Color).color = color; }
void Material::setVector(std::string_view name, vec4 value) { slot(name, Property::Kind::Vector).vector = value; }
void Material::setTexture(std::string_view name, std::string_view texture) {
  slot(name, Property::Kind::Texture).texture = std::string(texture);
}

float Material::getFloat(std::string_view name, float fallback) const {
  const Property* p = find(name);
  return p && p->kind == Property::Kind::Float ? p->value : fallback;
}
Color Material::getColor(std::string_view name, Color fallback) const {
  const Property* p = find(name);
  return p && p->kind == Property::Kind::Color ? p->color : fallback;
}
vec4 Material::getVector(std::string_view name, vec4 fallback) const {
  const Property* p = find(name);
  return p && p->kind == Property::Kind::Vector ? p->vector : fallback;
}
// The view points into the property's own string, so it lasts only until that texture is set again
// or the list grows.
std::string_view Material::getTexture(std::string_view name, std::string_view fallback) const {
  const Property* p = find(name);
  return p && p->kind == Property::Kind::Texture ? std::string_view(p->texture) : fallback;
}

}  // namespace valkor
