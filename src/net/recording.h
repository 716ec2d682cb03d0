#pragma once
// The recording file: what one client world took in, frame by frame, so that a replay can step a
// client world through exactly the same frames. A recording made on a host through its recording
// connection adds a server track (deaths, placings, the winner) that no client copy knows.
//
// Layout (every number in the wire's primitives; doubles as 8 bytes little-endian):
//   magic "VALKREC" 0x00, format version (int32)
//   header chunk, then frame and server-track chunks in time order, then the end chunk.
//   chunk: tag byte, packed body length, body, check of the body (int32, FNV-1a over 32 bits).
//   A file without its end chunk is truncated; a chunk whose check fails is corrupt.
// A reader refuses anything that does not decode exactly; it never allocates more than the input
// could hold, so a hostile file costs at most its own size.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "net/transport.h"
#include "net/wire.h"

namespace valkor {

inline constexpr uint32_t kRecordingFormat = 1;
// A chunk longer than this is refused: the largest message plus room for a frame's other events.
inline constexpr size_t kMaxRecordingChunk = 8 * kMaxMessageSize;

struct RecordingHeader {
  uint32_t protocolVersion = 0;
  bool hostRecording = false;  // made through a host's recording connection (has a server track)
  uint64_t seed = 0;
  // One hash per content data file, by its name inside the data directory, sorted by name.
  std::vector<std::pair<std::string, uint64_t>> contentHashes;
  // The options of the run that recorded, as name and value.
  std::vector<std::pair<std::string, std::string>> options;
  std::string userId, userName;  // the recording peer's
};

// One thing the client's inbox took in, in the order it took them.
struct InboxEvent {
  enum class Kind : uint8_t {
    Message = 1,        // a message from the server: channel and bytes
    Disconnected,       // the connection to the server ended
    PluginMessage,      // a plug-in message: target object, operation, argument
    HttpCompletion,     // a finished transfer: url, status, succeeded, error, content type, body
    Input,              // an input event: see InputRecord
  };
  Kind kind = Kind::Message;
  Channel channel = Channel::Reliable;
  std::vector<uint8_t> bytes;  // message bytes; HTTP body
  std::string a, b, c, d;      // plug-in: target, operation, argument; HTTP: url, error, content type; input: name
  int32_t number = 0;          // HTTP status; input: what happened (InputRecord)
  bool flag = false;           // HTTP: succeeded; input: down
  float x = 0, y = 0;          // input: axis value or touch position
};

// What an input event is, in InboxEvent::number; the finger id of a touch rides in InboxEvent::a
// as decimal text, the key's name or the axis or button name likewise.
enum class InputRecord : int32_t { Key = 1, Axis, Button, TouchBegin, TouchMove, TouchEnd };

struct RecordedFrame {
  double realDelta = 0;  // what the frame clock gave
  double gameDelta = 0;  // the game time the frame advanced
  std::vector<InboxEvent> inbox;
  std::vector<std::string> pluginAnswers;  // answers of the plug-in's queries in this frame, in order
};

// The host's own account: deaths with their objects and places, placings, the winner.
struct ServerEvent {
  enum class Kind : uint8_t { Death = 1, Placing, Winner };
  Kind kind = Kind::Death;
  double time = 0;  // game seconds of the battle scene
  uint32_t victimId = 0, killerId = 0;  // network object ids, 0 when unknown or none
  vec3 victimPosition{}, killerPosition{};
  int32_t rank = 0;
  std::string name;    // victim; placing: the character; winner: empty for none
  std::string killer;  // killer's name, empty for none
};

struct Recording {
  RecordingHeader header;
  std::vector<RecordedFrame> frames;
  // In time order, each with the number of frames recorded before it.
  std::vector<std::pair<size_t, ServerEvent>> serverTrack;
};

// Streams a recording to a file chunk by chunk; close() writes the end chunk. A write failure
// sticks: ok() turns false and error() says why; nothing is written after it.
class RecordingWriter {
 public:
  RecordingWriter() = default;
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  bool open(const std::string& path, const RecordingHeader& header);
  void writeFrame(const RecordedFrame& frame);
  void writeServerEvent(const ServerEvent& event);
  bool close();

  bool ok() const { return error_.empty(); }
  bool isOpen() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }
  uint64_t bytesWritten() const { return bytes_; }

 private:
  void writeChunk(uint8_t tag, const NetWriter& body);
  std::FILE* file_ = nullptr;
  std::string path_, error_;
  uint64_t bytes_ = 0;
  NetWriter body_;  // reused between chunks
};

// Encoding in memory, for tests and fuzz seeds: the whole file of a recording.
std::vector<uint8_t> encodeRecording(const Recording& rec);
// False, with the reason in `error` and `out` left empty, for anything but a whole, well-formed
// recording of this format.
bool decodeRecording(std::span<const uint8_t> bytes, Recording& out, std::string& error);
// Reads the file whole; files above maxBytes are refused before they are read.
// (A whole 60-character match takes about a megabyte.)
bool loadRecording(const std::string& path, Recording& out, std::string& error,
                   uint64_t maxBytes = uint64_t(512) << 20);

}  // namespace valkor
