#pragma once
// Materials and the base of everything of the interface that is drawn (images, texts). A material
// is a shader name with a bag of properties; graphics share a material by pointer, as a viewer
// would share one between the widgets that show it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"

namespace valkor {

struct vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const vec4&) const = default;
};

class Material {
 public:
  struct Property {
    enum class Kind : uint8_t { Float, Color, Vector, Texture };
    std::string name;
    Kind kind = Kind::Float;
    float value = 0;
    Color color{};
    vec4 vector{};
    std::string texture;
  };

  std::string shader;

  explicit Material(std::string shaderName = {}) : shader(std::move(shaderName)) {}

  // Setting a name again replaces its value and kind.
  void setFloat(std::string_view name, float value);
  void setColor(std::string_view name, Color color);
  void setVector(std::string_view name, vec4 value);
  void setTexture(std::string_view name, std::string_view texture);
  // A missing name, or one of another kind, reads as `fallback`.
  float getFloat(std::string_view name, float fallback = 0) const;
  Color getColor(std::string_view name, Color fallback = {}) const;
  vec4 getVector(std::string_view name, vec4 fallback = {}) const;
  std::string_view getTexture(std::string_view name, std::string_view fallback = {}) const;
  bool hasProperty(std::string_view name) const { return find(name) != nullptr; }
  const std::vector<Property>& properties() const { return properties_; }

 private:
  const Property* find(std::string_view name) const;
  Property& slot(std::string_view name, Property::Kind kind);
  std::vector<Property> properties_;  // in order of first setting
};

// A drawn interface element: its colour and the material it is drawn with (the default material
// when null).
class Graphic : public Component {
  VALKOR_ABSTRACT_COMPONENT(Graphic, Component)

 public:
  Color color{};
  std::shared_ptr<Material> material;
};

}  // namespace valkor
