#include "state.h"

#include <cstring>
#include <stdexcept>

#include "formats.h"
#include "numbertext.h"
#include "readnotes.h"

namespace zanthery {

ImageBuffer BUFFER;
std::string EXITREASON;
TEXECADDRESS EXECADDRESS;
TREADWINDOW READWINDOW;
LoadByteFile LOADFILE;
SaveByteFile SAVEFILE;
std::string SAVEFILEERROR;
std::string SAVEFILEPATH;
std::string FULLSAVEFILENAME;
std::string SAVEFILENAME;
std::string SAVEFILEEXTENSION;
TUNREADTEXT UNREADAFTEREND;
TCARTRIDGEHEADER CARTRIDGEHEADER;

void ImageBuffer::fill(uint8_t value) {
  std::memset(overwritten(), value, SIZE);
}

void ImageBuffer::assign(const std::array<uint8_t, SIZE>& bytes) {
  if (bytes.data() == bytes_) return;
  std::memcpy(overwritten(), bytes.data(), SIZE);
}

void ImageBuffer::use(std::shared_ptr<const void> owner, const uint8_t* bytes, bool changeable) {
  // The one who hands them over keeps them unchanged while they are shown, or leaves them to
  // the readers while they are changeable.
  bytes_ = const_cast<uint8_t*>(bytes);
  owner_ = std::move(owner);
  shown_ = !changeable;
}

void ImageBuffer::own(bool keep) {
  if (keep) std::memcpy(OWN.data(), bytes_, SIZE);
  bytes_ = OWN.data();
  owner_.reset();
  shown_ = false;
}

void ImageBuffer::throwOutOfRange() {
  throw std::out_of_range("image address past FFFF");
}

void CLOSEINPUT() {
  if (!LOADFILEOPEN) return;
  LOADFILE.close();
  LOADFILEOPEN = false;
}

void INITBUFFER() {
  BUFFERS_INUSE = 0;
  BUFFERPARTS = TBUFFERPART{};
  EXECADDRESS = {};
  CARTRIDGEHEADER = {};
  READFAILURE = {};
  UNREADAFTEREND = {};
  READDROPPED = {};
  READPADDING = 0;
  READBOUND = TREADBOUND::NONE;
}

void RESETCONVERSIONSTATE() {
  STARTADDRESS = 0;
  LOADFILEOPEN = false;
  SAVEFILEOPEN = false;
  INITBUFFER();
  HLOADED = false;
  SAVED = false;
  TAPEID = 0;
}

void SPLITSAVEFILENAME(const std::string& chosenName) {
  const PathPieces pieces = SPLITPATH(chosenName);
  SAVEFILEPATH = pieces.directory;
  FULLSAVEFILENAME = pieces.name;
  SAVEFILEEXTENSION = EXTENSIONOF(pieces.name);
  // The base ends at the first dot, the extension begins at the last.
  SAVEFILENAME = FULLSAVEFILENAME.substr(0, FULLSAVEFILENAME.find('.'));
}

std::string NAMEFORSTART(int32_t start, bool several) {
  if (!several) return SAVEFILEPATH + FULLSAVEFILENAME;
  return SAVEFILEPATH + SAVEFILENAME + INTTOHEX(start, 4) + SAVEFILEEXTENSION;
}

// As SPLITSAVEFILENAME splits a name: the base ends at the first dot, the extension begins at
// the last.
std::string NAMEFORSTART(std::string_view chosen, int32_t start, bool several) {
  if (!several) return std::string(chosen);
  const PathPieces pieces = SPLITPATH(chosen);
  return std::string(pieces.directory) + std::string(pieces.name.substr(0, pieces.name.find('.'))) +
         INTTOHEX(start, 4) + std::string(EXTENSIONOF(pieces.name));
}

std::string PARTFILENAME(int32_t part) {
  return NAMEFORSTART(BUFFERPARTS[part].BUFFERSTART, BUFFERS_INUSE > 1);
}

}  // namespace zanthery
