#include "tunepress/encoder_identity.h"

#include <vorbis/codec.h>

#include <cstring>

#include "little_endian.h"

namespace tunepress {
namespace {

// The vendor string libvorbis writes into the comment header of every
// stream: the header of an empty comment holds 0x03 "vorbis", the vendor
// length (32 bits) and the vendor bytes.
std::string StreamVendor() {
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  ogg_packet packet;
  std::string vendor;
  if (vorbis_commentheader_out(&comment, &packet) == 0) {
    if (packet.bytes >= 11) {
      const uint32_t length = ReadLe32(packet.packet + 7);
      if (length <= static_cast<uint64_t>(packet.bytes) - 11) {
        vendor.assign(reinterpret_cast<const char*>(packet.packet + 11), length);
      }
    }
    ogg_packet_clear(&packet);
  }
  vorbis_comment_clear(&comment);
  return vendor;
}

}  // namespace

std::string EncoderIdentityText() {
  std::string text = "Tunepress " TUNEPRESS_VERSION " (sources " TUNEPRESS_SOURCE_HASH "); ";
  text += vorbis_version_string();
  text += "; vendor ";
  text += StreamVendor();
  text += "; libogg " TUNEPRESS_OGG_VERSION;
  text += "; maths " TUNEPRESS_MATHS;
  text += "; build " TUNEPRESS_BUILD;
  return text;
}

int32_t CEncoderIdentity::AddRef() { return ++references_; }

int32_t CEncoderIdentity::Release() {
  const int32_t count = --references_;
  if (count > 0) return count;
  delete this;
  return 0;
}

int32_t CEncoderIdentity::GetIdentity(char* buffer, int32_t size) {
  const std::string text = EncoderIdentityText();
  const int32_t length = static_cast<int32_t>(text.size());
  if (buffer != nullptr && size > length) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return length;
}

}  // namespace tunepress
