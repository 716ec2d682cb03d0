#pragma once
// What a viewer would draw for an object, as data: the component's enabled flag says whether it is
// drawn, and a material is a name with a bag of properties (float, colour or texture name).
// Switching what a copy shows is enabling or disabling its renderers (and colliders).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"

namespace valkor {

struct MaterialProperty {
  enum class Kind : uint8_t { Float, Color, Texture };
  std::string name;
  Kind kind = Kind::Float;
  float value = 0;
  Color color{};
  std::string texture;
};

class Renderer : public Component {
  VALKOR_COMPONENT(Renderer, Component)

 public:
  std::string material;

  // Setting a name again replaces its value and kind.
  void setFloat(std::string_view name, float value);
  void setColor(std::string_view name, Color color);
  void setTexture(std::string_view name, std::string_view texture);
  // A missing name, or one of another kind, reads as `fallback`.
  float getFloat(std::string_view name, float fallback = 0) const;
  Color getColor(std::string_view name, Color fallback = {}) const;
  std::string_view getTexture(std::string_view name, std::string_view fallback = {}) const;
  bool hasProperty(std::string_view name) const { return find(name) != nullptr; }
  bool removeProperty(std::string_view name);
  const std::vector<MaterialProperty>& properties() const { return properties_; }

 private:
  const MaterialProperty* find(std::string_view name) const;
  MaterialProperty& slot(std::string_view name, MaterialProperty::Kind kind);

  std::vector<MaterialProperty> properties_;  // in order of first setting
};

}  // namespace valkor
