/*
 * Turns the map of window states into JSON text and back, and checks flag bits that come in as a
 * signed number. Parsing walks the members of the top object, type-checks each required field and
 * gives up at the first fault, so a caller gets the full map or an error. The writer's keys must
 * match the names the entry reader asks for, since an entry lacking one is refused.
 */
#include "window_state.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "../ipc/json_parse.h"

namespace kithra {

namespace {

using Value = rapidjson::Value;

const Value* field(const Value& object, const char* name) {
  auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

// IsUint refuses a negative number, a fraction and anything above 4294967295; `out` then keeps its
// old value.
bool read_u32(const Value& object, const char* name, uint32_t& out) {
  const Value* v = field(object, name);
  if (!v || !v->IsUint()) return false;
  out = v->GetUint();
  return true;
}

bool read_i32(const Value& object, const char* name, int32_t& out) {
  const Value* v = field(object, name);
  if (!v || !v->IsInt()) return false;
  out = v->GetInt();
  return true;
}

bool read_bool(const Value& object, const char* name, bool& out) {
  const Value* v = field(object, name);
  if (!v || !v->IsBool()) return false;
  out = v->GetBool();
  return true;
}

Result<WindowState> read_state(const Value& object) {
  if (!object.IsObject()) return Error{"a window entry is not an object"};
  WindowState s;
  bool ok = read_u32(object, "width", s.width) && read_u32(object, "height", s.height) && read_i32(object, "x", s.x) &&
            read_i32(object, "y", s.y) && read_i32(object, "prev_x", s.prev_x) &&
            read_i32(object, "prev_y", s.prev_y) && read_bool(object, "maximized", s.maximized) &&
            read_bool(object, "visible", s.visible) && read_bool(object, "decorated", s.decorated) &&
            read_bool(object, "fullscreen", s.fullscreen);
  if (!ok) return Error{"a window entry lacks a field or holds a value out of range"};
  return s;
}

}  // namespace

Result<WindowStates> parse_window_states(std::string_view json) {
  rapidjson::Document doc;
  if (parse_json(doc, json)) return Error{"not JSON"};
  if (!doc.IsObject()) return Error{"not a JSON object"};
  WindowStates states;
  for (const auto& m : doc.GetObject()) {
    auto state = read_state(m.value);
    if (!state) return Error{state.error()};
    // A label given twice keeps its last entry. Passing the length keeps a label with an escaped
    // zero character whole.
    states.insert_or_assign(std::string(m.name.GetString(), m.name.GetStringLength()), *state);
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  w.SetIndent(' ', 2);
  w.StartObject();
  // The map iterates in label order, so equal states give identical text whatever order they were
  // inserted in.
  for (const auto& [label, s] : states) {
    w.Key(label.data(), static_cast<rapidjson::SizeType>(label.size()));
    w.StartObject();
    w.Key("width");
    w.Uint(s.width);
    w.Key("height");
    w.Uint(s.height);
    w.Key("x");
    w.Int(s.x);
    w.Key("y");
    w.Int(s.y);
    w.Key("prev_x");
    w.Int(s.prev_x);
    w.Key("prev_y");
    w.Int(s.prev_y);
    w.Key("maximized");
    w.Bool(s.maximized);
    w.Key("visible");
    w.Bool(s.visible);
    w.Key("decorated");
    w.Bool(s.decorated);
    w.Key("fullscreen");
    w.Bool(s.fullscreen);
    w.EndObject();
  }
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

Result<StateFlags> state_flags_from(int64_t flags) {
  // The mask is widened before it is inverted: a 32-bit inversion would leave its upper half zero,
  // and 4294967296 would pass and be cut to 0. As written, 5 and 0 pass and 64 fails.
  if (flags < 0 || (flags & ~static_cast<int64_t>(kAllStateFlags)) != 0) {
    return Error{format_text("Invalid state flags bits: {}", {std::to_string(flags)})};
  }
  return static_cast<StateFlags>(flags);
}

}  // namespace kithra
