/*
 * Turns recorded frames and server events into a byte format and back. A recording is a signature
 * and format version, then chunks of tag, length, body and check: the header first, frames and
 * server events in order, and an empty end mark last. RecordingWriter streams chunks to a file as
 * they arrive, while encodeRecording builds the same layout in memory. loadRecording reads a whole
 * file and hands it to decodeRecording, which accepts all of it or nothing. Each encode function
 * must write its fields in the order its decode partner reads them.
 */
#include "net/recording.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

namespace valkor {

namespace {

constexpr uint8_t kMagic[8] = {'V', 'A', 'L', 'K', 'R', 'E', 'C', 0};
constexpr uint8_t kTagHeader = 'H', kTagFrame = 'F', kTagServer = 'S', kTagEnd = 'E';
// Texts of a recording: names, options, plug-in texts, addresses.
constexpr size_t kTextCap = 64 * 1024;

void writeDouble(NetWriter& w, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  w.writeInt32(static_cast<int32_t>(static_cast<uint32_t>(bits)));
  w.writeInt32(static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
}

double readDouble(NetReader& r) {
  // The cast to uint32_t keeps the sign out of the upper half: a low half of 0xFFFFFFFF reads as
  // -1, and widened directly it would set all 64 bits and spoil the OR with hi.
  uint64_t lo = static_cast<uint32_t>(r.readInt32());
  uint64_t hi = static_cast<uint32_t>(r.readInt32());
  uint64_t bits = lo | (hi << 32);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void writeU64(NetWriter& w, uint64_t v) {
  w.writeInt32(static_cast<int32_t>(static_cast<uint32_t>(v)));
  w.writeInt32(static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
}

uint64_t readU64(NetReader& r) {
  uint64_t lo = static_cast<uint32_t>(r.readInt32());
  uint64_t hi = static_cast<uint32_t>(r.readInt32());
  return lo | (hi << 32);
}

void writeBlob(NetWriter& w, std::span<const uint8_t> bytes) {
  w.writePacked(static_cast<uint32_t>(bytes.size()));
  w.writeBytes(bytes);
}

// Returns a copy, so the bytes outlive the buffer the reader looks into.
std::vector<uint8_t> readBlob(NetReader& r) {
  uint32_t n = r.readPacked();
  auto span = r.readBytes(n);
  return {span.begin(), span.end()};
}

// A count of elements that take at least one byte each: more than the bytes left is a lie.
uint32_t readCount(NetReader& r) {
  uint32_t n = r.readPacked();
  // Keeps a damaged count from driving a huge reserve or a long loop: with 10 bytes left, a count
  // of 4000000000 fails the reader and yields 0.
  if (n > r.remaining()) r.fail();
  return r.failed() ? 0 : n;
}

void encodeHeader(NetWriter& w, const RecordingHeader& h) {
  w.writePacked(h.protocolVersion);
  w.writeBool(h.hostRecording);
  writeU64(w, h.seed);
  w.writePacked(static_cast<uint32_t>(h.contentHashes.size()));
  for (auto& [name, hash] : h.contentHashes) {
    w.writeString(name, kTextCap);
    writeU64(w, hash);
  }
  w.writePacked(static_cast<uint32_t>(h.options.size()));
  for (auto& [name, value] : h.options) {
    w.writeString(name, kTextCap);
    w.writeString(value, kTextCap);
  }
  w.writeString(h.userId, kTextCap);
  w.writeString(h.userName, kTextCap);
}

// Appends to the lists in h, so h must start out empty; decodeRecording passes the header of a
// freshly reset Recording.
bool decodeHeader(NetReader& r, RecordingHeader& h) {
  h.protocolVersion = r.readPacked();
  h.hostRecording = r.readBool();
  h.seed = readU64(r);
  uint32_t n = readCount(r);
  // Stops at the first failed read. Entries added up to then do not matter, as the caller discards
  // the whole result on failure.
  for (uint32_t i = 0; i < n && !r.failed(); ++i) {
    std::string name = r.readString(kTextCap);
    uint64_t hash = readU64(r);
    h.contentHashes.emplace_back(std::move(name), hash);
  }
  n = readCount(r);
  for (uint32_t i = 0; i < n && !r.failed(); ++i) {
    std::string name = r.readString(kTextCap);
    std::string value = r.readString(kTextCap);
    h.options.emplace_back(std::move(name), std::move(value));
  }
  h.userId = r.readString(kTextCap);
  h.userName = r.readString(kTextCap);
  return r.finishedCleanly();
}

// Each kind of event writes only the fields it uses, after its kind byte; a Disconnected event is
// that byte alone. A field added for a kind must be added at the same place in decodeFrame, and
// older recordings then no longer decode.
void encodeFrame(NetWriter& w, const RecordedFrame& f) {
  writeDouble(w, f.realDelta);
  writeDouble(w, f.gameDelta);
  w.writePacked(static_cast<uint32_t>(f.inbox.size()));
  for (const InboxEvent& e : f.inbox) {
    w.writeU8(static_cast<uint8_t>(e.kind));
    switch (e.kind) {
      case InboxEvent::Kind::Message:
        w.writeU8(static_cast<uint8_t>(e.channel));
        writeBlob(w, e.bytes);
        break;
      case InboxEvent::Kind::Disconnected: break;
      case InboxEvent::Kind::PluginMessage:
        w.writeString(e.a, kTextCap);
        w.writeString(e.b, kTextCap);
        w.writeString(e.c, kTextCap);
        break;
      case InboxEvent::Kind::HttpCompletion:
        w.writeString(e.a, kTextCap);
        w.writeString(e.b, kTextCap);
        w.writeString(e.c, kTextCap);
        w.writePackedSigned(e.number);
        w.writeBool(e.flag);
        writeBlob(w, e.bytes);
        break;
      case InboxEvent::Kind::Input:
        w.writePackedSigned(e.number);
        w.writeString(e.a, kTextCap);
        w.writeBool(e.flag);
        w.writeFloat(e.x);
        w.writeFloat(e.y);
        break;
    }
  }
  w.writePacked(static_cast<uint32_t>(f.pluginAnswers.size()));
  for (const std::string& s : f.pluginAnswers) w.writeString(s, kTextCap);
}

bool decodeFrame(NetReader& r, RecordedFrame& f, std::string& error) {
  f.realDelta = readDouble(r);
  f.gameDelta = readDouble(r);
  // Tested only if both values were really read, so that a short frame is reported as one that
  // does not decode. NaN and infinity are refused first, then steps below 0 or above 3600.
  if (!r.failed() && (!std::isfinite(f.realDelta) || !std::isfinite(f.gameDelta) || f.realDelta < 0 ||
                      f.gameDelta < 0 || f.realDelta > 3600 || f.gameDelta > 3600)) {
    error = "a frame with an impossible clock step";
    return false;
  }
  uint32_t n = readCount(r);
  // n is at most the number of bytes left in the chunk, which bounds this allocation.
  f.inbox.reserve(n);
  for (uint32_t i = 0; i < n && !r.failed(); ++i) {
    InboxEvent e;
    uint8_t kind = r.readU8();
    // The byte may match no enumerator; the default case then fails the reader.
    e.kind = static_cast<InboxEvent::Kind>(kind);
    switch (e.kind) {
      case InboxEvent::Kind::Message: {
        uint8_t ch = r.readU8();
        if (ch > 1) r.fail();
        e.channel = static_cast<Channel>(ch);
        e.bytes = readBlob(r);
        if (e.bytes.size() > kMaxMessageSize) r.fail();
        break;
      }
      case InboxEvent::Kind::Disconnected: break;
      case InboxEvent::Kind::PluginMessage:
        e.a = r.readString(kTextCap);
        e.b = r.readString(kTextCap);
        e.c = r.readString(kTextCap);
        break;
      case InboxEvent::Kind::HttpCompletion:
        e.a = r.readString(kTextCap);
        e.b = r.readString(kTextCap);
        e.c = r.readString(kTextCap);
        e.number = r.readPackedSigned();
        e.flag = r.readBool();
        e.bytes = readBlob(r);
        break;
      case InboxEvent::Kind::Input:
        e.number = r.readPackedSigned();
        e.a = r.readString(kTextCap);
        e.flag = r.readBool();
        e.x = r.readFloat();
        e.y = r.readFloat();
        // For input events the number is the kind of input and must lie from Key to TouchEnd.
        if (e.number < int32_t(InputRecord::Key) || e.number > int32_t(InputRecord::TouchEnd)) r.fail();
        break;
      default: r.fail(); break;
    }
    // An event whose read failed is not kept, and the loop ends with it.
    if (!r.failed()) f.inbox.push_back(std::move(e));
  }
  n = readCount(r);
  for (uint32_t i = 0; i < n && !r.failed(); ++i) f.pluginAnswers.push_back(r.readString(kTextCap));
  if (!r.finishedCleanly()) {
    error = "a frame that does not decode";
    return false;
  }
  return true;
}

void encodeServerEvent(NetWriter& w, const ServerEvent& e) {
  w.writeU8(static_cast<uint8_t>(e.kind));
  writeDouble(w, e.time);
  w.writePacked(e.victimId);
  w.writePacked(e.killerId);
  w.writeVec3(e.victimPosition);
  w.writeVec3(e.killerPosition);
  w.writePackedSigned(e.rank);
  w.writeString(e.name, kTextCap);
  w.writeString(e.killer, kTextCap);
}

bool decodeServerEvent(NetReader& r, ServerEvent& e) {
  uint8_t kind = r.readU8();
  // Checked before the cast, so that e.kind holds only the values 1 to 3.
  if (kind < 1 || kind > 3) return false;
  e.kind = static_cast<ServerEvent::Kind>(kind);
  e.time = readDouble(r);
  e.victimId = r.readPacked();
  e.killerId = r.readPacked();
  e.victimPosition = r.readVec3();
  e.killerPosition = r.readVec3();
  e.rank = r.readPackedSigned();
  e.name = r.readString(kTextCap);
  e.killer = r.readString(kTextCap);
  return r.finishedCleanly() && std::isfinite(e.time);
}

// Every chunk's body is followed by its check (FNV-1a over 32 bits), so that a changed byte
// anywhere, also inside a recorded message, is found instead of replayed.
uint32_t checkOf(std::span<const uint8_t> body) {
  // FNV-1a mixes each byte in before it multiplies; the other order would give different checks.
  // An empty body, as in the end mark, keeps the start value 2166136261.
  uint32_t h = 2166136261u;
  for (uint8_t b : body) {
    h ^= b;
    h *= 16777619u;
  }
  return h;
}

// Must produce the same bytes as RecordingWriter::writeChunk, because decodeRecording reads the
// output of both.
void appendChunk(std::vector<uint8_t>& out, uint8_t tag, const NetWriter& body) {
  NetWriter head;
  head.writeU8(tag);
  head.writePacked(static_cast<uint32_t>(body.size()));
  out.insert(out.end(), head.data().begin(), head.data().end());
  out.insert(out.end(), body.data().begin(), body.data().end());
  NetWriter check;
  check.writeInt32(static_cast<int32_t>(checkOf(body.data())));
  out.insert(out.end(), check.data().begin(), check.data().end());
}

// Stands outside the chunks and has no check, so the format version can be read before anything
// that depends on the format.
void appendPreamble(std::vector<uint8_t>& out) {
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  NetWriter v;
  v.writeInt32(static_cast<int32_t>(kRecordingFormat));
  out.insert(out.end(), v.data().begin(), v.data().end());
}

}  // namespace

// ---- writing ----

RecordingWriter::~RecordingWriter() {
  // Closes the file without an end mark, so a recording that was not ended with close() is
  // reported as truncated when read.
  if (file_) std::fclose(file_);
}

bool RecordingWriter::open(const std::string& path, const RecordingHeader& header) {
  // An earlier recording is ended properly first, but its result is lost, since error_ is cleared
  // below.
  if (file_) close();
  path_ = path;
  error_.clear();
  bytes_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error_ = fmt::format("cannot write {}: {}", path, std::strerror(errno));
    return false;
  }
  std::vector<uint8_t> pre;
  appendPreamble(pre);
  // No early return is needed: writeChunk writes nothing once an error is set, and the result of
  // ok() reports it.
  if (std::fwrite(pre.data(), 1, pre.size(), file_) != pre.size()) error_ = "cannot write " + path;
  bytes_ += pre.size();
  body_.clear();
  encodeHeader(body_, header);
  writeChunk(kTagHeader, body_);
  return ok();
}

void RecordingWriter::writeChunk(uint8_t tag, const NetWriter& body) {
  // The first error stops all later writing, so the file never continues after a missing chunk,
  // and the message tells of the original cause.
  if (!file_ || !ok()) return;
  // The same limit that decodeRecording applies, so no chunk is written that could not be read
  // back.
  if (body.size() > kMaxRecordingChunk) {
    error_ = fmt::format("a chunk of {} bytes is above the recording's limit", body.size());
    return;
  }
  NetWriter head;
  head.writeU8(tag);
  head.writePacked(static_cast<uint32_t>(body.size()));
  NetWriter check;
  check.writeInt32(static_cast<int32_t>(checkOf(body.data())));
  if (std::fwrite(head.data().data(), 1, head.size(), file_) != head.size() ||
      std::fwrite(body.data().data(), 1, body.size(), file_) != body.size() ||
      std::fwrite(check.data().data(), 1, check.size(), file_) != check.size()) {
    error_ = fmt::format("cannot write {}: {}", path_, std::strerror(errno));
    return;
  }
  // Counts completely written chunks only.
  bytes_ += head.size() + body.size() + check.size();
}

void RecordingWriter::writeFrame(const RecordedFrame& frame) {
  body_.clear();
  encodeFrame(body_, frame);
  writeChunk(kTagFrame, body_);
}

void RecordingWriter::writeServerEvent(const ServerEvent& event) {
  body_.clear();
  encodeServerEvent(body_, event);
  writeChunk(kTagServer, body_);
}

bool RecordingWriter::close() {
  if (!file_) return ok();
  body_.clear();
  // Goes through writeChunk as well, so after an earlier error no end mark is written and the file
  // does not pass for complete.
  writeChunk(kTagEnd, body_);
  // fclose writes out what is still buffered, so a full disk may show only here. An earlier error
  // is kept in preference to this one.
  if (std::fclose(file_) != 0 && ok()) error_ = fmt::format("cannot write {}: {}", path_, std::strerror(errno));
  file_ = nullptr;
  return ok();
}

std::vector<uint8_t> encodeRecording(const Recording& rec) {
  std::vector<uint8_t> out;
  appendPreamble(out);
  NetWriter body;
  encodeHeader(body, rec.header);
  appendChunk(out, kTagHeader, body);
  size_t next = 0;
  // Writes the server events whose position, the number of frames before them, has been reached.
  // With two frames and events at 0, 2 and 2 the chunks after the header are server, frame, frame,
  // server, server. The track must be sorted by position, as an event waits behind any later one
  // that precedes it.
  auto serverUpTo = [&](size_t frames) {
    for (; next < rec.serverTrack.size() && rec.serverTrack[next].first <= frames; ++next) {
      body.clear();
      encodeServerEvent(body, rec.serverTrack[next].second);
      appendChunk(out, kTagServer, body);
    }
  };
  serverUpTo(0);
  for (size_t i = 0; i < rec.frames.size(); ++i) {
    body.clear();
    encodeFrame(body, rec.frames[i]);
    appendChunk(out, kTagFrame, body);
    serverUpTo(i + 1);
  }
  // Writes events positioned beyond the last frame too; on reading they get the frame count as
  // their position.
  serverUpTo(SIZE_MAX);
  body.clear();
  appendChunk(out, kTagEnd, body);
  return out;
}

// ---- reading ----

bool decodeRecording(std::span<const uint8_t> bytes, Recording& out, std::string& error) {
  out = Recording{};
  // Clears what was decoded so far, so a caller never sees half a recording after a failure.
  auto fail = [&](std::string why) {
    out = Recording{};
    error = std::move(why);
    return false;
  };
  // The size is tested first, since memcmp would otherwise read past the end of a short input.
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return fail("not a recording (no recording signature)");
  NetReader r(bytes.subspan(sizeof kMagic));
  uint32_t format = static_cast<uint32_t>(r.readInt32());
  if (r.failed()) return fail("truncated recording (no format version)");
  if (format != kRecordingFormat)
    return fail(fmt::format("recording format {} is not the format {} this program reads", format, kRecordingFormat));
  bool haveHeader = false;
  // The end mark is the only successful way out, so input that stops cleanly between two chunks
  // still counts as truncated.
  while (true) {
    if (r.atEnd()) return fail(fmt::format("truncated recording: it ends after {} frames without its end mark", out.frames.size()));
    uint8_t tag = r.readU8();
    uint32_t len = r.readPacked();
    if (r.failed()) return fail("truncated recording: a chunk's head is cut short");
    if (len > kMaxRecordingChunk) return fail(fmt::format("corrupt recording: a chunk of {} bytes", len));
    // The 4 is the check after the body. The sum is made in size_t, which tells a cut-off body
    // from a corrupt one before anything is read.
    if (size_t(len) + 4 > r.remaining())
      return fail(fmt::format("truncated recording: cut short in frame {}", out.frames.size()));
    std::span<const uint8_t> bodyBytes = r.readBytes(len);
    uint32_t check = static_cast<uint32_t>(r.readInt32());
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // (A fuzzing build reads on past a failed check, so that it explores what the check guards.)
    if (check != checkOf(bodyBytes))
      return fail(tag == kTagFrame ? fmt::format("corrupt recording: frame {} fails its check", out.frames.size())
                                   : std::string("corrupt recording: a chunk fails its check"));
#else
    (void)check;
#endif
    // A reader of its own confines each decoder to its chunk: a wrong length inside the body
    // cannot run into the next chunk.
    NetReader body(bodyBytes);
    if (!haveHeader && tag != kTagHeader) return fail("corrupt recording: it does not start with its header");
    switch (tag) {
      case kTagHeader:
        if (haveHeader) return fail("corrupt recording: a second header");
        if (!decodeHeader(body, out.header)) return fail("corrupt recording: the header does not decode");
        haveHeader = true;
        break;
      case kTagFrame: {
        RecordedFrame f;
        std::string why;
        if (!decodeFrame(body, f, why)) return fail(fmt::format("corrupt recording: frame {}: {}", out.frames.size(), why));
        out.frames.push_back(std::move(f));
        break;
      }
      case kTagServer: {
        ServerEvent e;
        if (!decodeServerEvent(body, e)) return fail("corrupt recording: a server event does not decode");
        // The frames read so far become the event's position, the counterpart of serverUpTo in
        // encodeRecording.
        out.serverTrack.emplace_back(out.frames.size(), std::move(e));
        break;
      }
      case kTagEnd:
        // The end mark must be empty and last, so data appended to a recording is refused.
        if (len != 0 || !r.atEnd()) return fail("corrupt recording: bytes after its end mark");
        return true;
      default: return fail(fmt::format("corrupt recording: unknown chunk {}", int(tag)));
    }
  }
}

bool loadRecording(const std::string& path, Recording& out, std::string& error, uint64_t maxBytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = fmt::format("cannot read {}: {}", path, ec.message());
    return false;
  }
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (size > maxBytes) {
    error = fmt::format("{} is {} bytes, above the {} a recording may have", path, size, maxBytes);
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = fmt::format("cannot read {}: {}", path, std::strerror(errno));
    return false;
  }
  std::vector<uint8_t> bytes(size);
  // An empty file skips the read and is then refused by decodeRecording for lack of a signature.
  size_t got = size ? std::fread(bytes.data(), 1, size, f) : 0;
  std::fclose(f);
  // Also catches a file that became shorter after its size was taken.
  if (got != size) {
    error = "cannot read " + path;
    return false;
  }
  if (!decodeRecording(bytes, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace valkor
