#pragma once
// A text of the retained interface. Changes go through setText so that observers (the HUD's
// timeline, a viewer) learn of every new value without polling.

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"

namespace valkor {

class Text;

// Per-world observers of text changes.
struct TextChanges {
  struct Sub {
    int id;
    std::function<void(Text&, const std::string& before)> fn;
  };
  std::vector<Sub> subs;
  int nextId = 1;
  int subscribe(std::function<void(Text&, const std::string&)> fn);
  void unsubscribe(int id);
};
TextChanges& textChanges(World& w);

class Text : public Component {
  VALKOR_COMPONENT(Text, Component)

 public:
  const std::string& text() const { return text_; }
  void setText(std::string value);

 private:
  std::string text_;
};

}  // namespace valkor
