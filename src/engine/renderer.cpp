/*
 * Stores a renderer's material properties in one vector searched linearly by name. Setters go
 * through slot(), which finds or appends the entry and stamps its kind; getters go through find()
 * and give the fallback unless the kind matches.
 */
#include "engine/renderer.h"

#include <algorithm>

namespace valkor {

const MaterialProperty* Renderer::find(std::string_view name) const {
  for (auto& p : properties_)
    if (p.name == name) return &p;
  return nullptr;
}

// The reference points into properties_, so it holds only until the next append or removal. A
// reused entry keeps its other fields: after setFloat and then setColor the old float is still
// stored, but getFloat returns the fallback.
MaterialProperty& Renderer::slot(std::string_view name, MaterialProperty::Kind kind) {
  auto* p = const_cast<MaterialProperty*>(find(name));
  if (!p) {
    properties_.push_back({});
    p = &properties_.back();
    p->name.assign(name);
  }
  p->kind = kind;
  return *p;
}

void Renderer::setFloat(std::string_view name, float value) {
  slot(name, MaterialProperty::Kind::Float).value = value;
}

void Renderer::setColor(std::string_view name, Color color) {
  slot(name, MaterialProperty::Kind::Color).color = color;
}

void Renderer::setTexture(std::string_view name, std::string_view texture) {
  slot(name, MaterialProperty::Kind::Texture).texture.assign(texture);
}

float Renderer::getFloat(std::string_view name, float fallback) const {
  const MaterialProperty* p = find(name);
  return p && p->kind == MaterialProperty::Kind::Float ? p->value : fallback;
}

Color Renderer::getColor(std::string_view name, Color fallback) const {
  const MaterialProperty* p = find(name);
  return p && p->kind == MaterialProperty::Kind::Color ? p->color : fallback;
}

// The view points into the stored string, so setting this texture again or changing the property
// list can invalidate it.
std::string_view Renderer::getTexture(std::string_view name, std::string_view fallback) const {
  const MaterialProperty* p = find(name);
  return p && p->kind == MaterialProperty::Kind::Texture ? std::string_view(p->texture) : fallback;
}

bool Renderer::removeProperty(std::string_view name) {
  auto it = std::find_if(properties_.begin(), properties_.end(),
                         [&](const MaterialProperty& p) { return p.name == name; });
  if (it == properties_.end()) return false;
  properties_.erase(it);
  return true;
}

}  // namespace valkor
