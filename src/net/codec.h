#pragma once
// How each value type travels: ints and bytes packed, enums as int32, floats, vectors and
// rotations as floats, bools as one byte, strings as strings. One overload set serves
// synchronised values and call arguments alike.

#include <cstdint>
#include <string>
#include <type_traits>

#include "net/wire.h"

namespace valkor::wire {

inline void write(NetWriter& w, int32_t v) { w.writePackedSigned(v); }
inline void write(NetWriter& w, uint32_t v) { w.writePacked(v); }
inline void write(NetWriter& w, uint8_t v) { w.writePacked(v); }
inline void write(NetWriter& w, bool v) { w.writeBool(v); }
inline void write(NetWriter& w, float v) { w.writeFloat(v); }
inline void write(NetWriter& w, vec3 v) { w.writeVec3(v); }
inline void write(NetWriter& w, quat v) { w.writeQuat(v); }
inline void write(NetWriter& w, const std::string& v) { w.writeString(v); }
template <class E>
  requires std::is_enum_v<E>
void write(NetWriter& w, E v) {
  w.writeInt32(static_cast<int32_t>(v));
}

template <class T>
T read(NetReader& r);
template <>
inline int32_t read<int32_t>(NetReader& r) { return r.readPackedSigned(); }
template <>
inline uint32_t read<uint32_t>(NetReader& r) { return r.readPacked(); }
template <>
inline uint8_t read<uint8_t>(NetReader& r) { return r.readPackedByte(); }
template <>
inline bool read<bool>(NetReader& r) { return r.readBool(); }
template <>
inline float read<float>(NetReader& r) { return r.readFloat(); }
template <>
inline vec3 read<vec3>(NetReader& r) { return r.readVec3(); }
template <>
inline quat read<quat>(NetReader& r) { return r.readQuat(); }
template <>
inline std::string read<std::string>(NetReader& r) { return r.readString(); }

template <class E>
  requires std::is_enum_v<E>
E readEnum(NetReader& r) {
  return static_cast<E>(r.readInt32());
}

template <class T>
T readValue(NetReader& r) {
  if constexpr (std::is_enum_v<T>)
    return readEnum<T>(r);
  else
    return read<T>(r);
}

}  // namespace valkor::wire
