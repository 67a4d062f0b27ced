/*
 * Runs one conversion from input file to output file: RUNCONVERSION takes names, formats and texts
 * from the host, has a reader fill the shared buffer and part table, then calls a writer. The
 * steps hand data on through globals such as BUFFERS_INUSE, BUFFERPARTS, STARTADDRESS and TAPEID,
 * and report through HLOADED, SAVED and EXITREASON, so their order matters. SPLITSAVEFILENAME cuts
 * the chosen output name into further globals, and has to run before PARTFILENAME, which joins
 * them again for a part.
 */
#include "mainconvert.h"

#include <sys/stat.h>

#include <cstdio>

#include "loadhexformats.h"
#include "savehexformats.h"

namespace zanthery {

namespace {

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// A file of that name is there; a directory is not a file.
bool FILEEXISTS(const std::string& name) {
  // stat follows symbolic links, so a link to a directory is turned down too; a stat that fails
  // for whatever reason counts as no file.
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The outcome does not come back from here: the caller clears HLOADED beforehand and looks at it
// afterwards.
void READINPUT(InputFormat format) {
  switch (format) {
    case InputFormat::Bin:
      return LOADBINFILE();
    case InputFormat::Prg:
      return LOADPRGFILE();
    case InputFormat::Hex:
      return LOADHEXFILE();
    case InputFormat::IntelHex:
      return LOADINTELHEXFILE();
    case InputFormat::MosPaper:
      return LOADMOSPAPERTAPE();
    case InputFormat::TimPaper:
      return LOADTIMPAPERTAPE();
    case InputFormat::MotoSrec:
      return LOADMOTOROLASREC();
    case InputFormat::Apple1:
      return LOADAPPLE1HEX();
    case InputFormat::KimTape:
      return LOADKIMTAPE();
  }
}

void WRITEOUTPUT(OutputFormat format, RunHost& host) {
  switch (format) {
    case OutputFormat::Bin:
      return SAVEBINFILE();
    case OutputFormat::Prg:
      return SAVEPRGFILE();
    case OutputFormat::Hex:
      return SAVEHEXFILE();
    case OutputFormat::IntelHex:
      return SAVEINTELHEXFILE();
    case OutputFormat::MosPaper:
      return SAVEMOSPAPERTAPE();
    case OutputFormat::TimPaper:
      return SAVETIMPAPERTAPE();
    case OutputFormat::MotoSrec:
      return SAVEMOTOROLASREC();
    case OutputFormat::Apple1:
      return SAVEAPPLE1HEX();
    case OutputFormat::KimTape:
      // The ID comes from the host's text, not from what the read left in TAPEID. RUNCONVERSION
      // puts a KIM input's ID into that text after the read, so it carries over unless the text
      // changes in between.
      TAPEID = HEXTEXTTOINT(host.tapeIdText());
      return SAVEKIMTAPE(TAPEID);
    case OutputFormat::DefineType:
      return SAVEDEFINETYPE(host.defineText());
  }
}

void REPORTPARTS(RunHost& host) {
  int32_t TOTALBUF = 0;
  // Parts count from 1. The loop runs on the shared BUFFERCNT and leaves it at BUFFERS_INUSE + 1.
  for (BUFFERCNT = 1; BUFFERCNT <= BUFFERS_INUSE; ++BUFFERCNT) {
    const TBUFFERPARTS& part = BUFFERPARTS[BUFFERCNT];
    const std::string number = std::to_string(BUFFERCNT);
    host.statusLine("File part " + number + " loaded, startaddress = " +
                    INTTOHEX(part.BUFFERSTART, 4) + " endaddress = " + INTTOHEX(part.BUFFEREND, 4));
    // BUFFEREND is the last byte's own address, hence the + 1: 0200 to 02FF is 256 bytes.
    const int32_t INBUF = part.BUFFEREND - part.BUFFERSTART + 1;
    TOTALBUF += INBUF;
    host.statusLine("Bytes in part " + number + " " + std::to_string(INBUF));
  }
  host.statusLine("Total bytes " + std::to_string(TOTALBUF));
}

}  // namespace

void INITBUFFER() {
  BUFFERS_INUSE = 0;
  BUFFERPARTS = TBUFFERPART{};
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

// The path keeps its trailing separator so that the pieces join by plain concatenation. The
// extension starts at the last dot but SAVEFILENAME stops at the first: "out/game.v1.bin" gives
// "out/", "game" and ".bin".
void SPLITSAVEFILENAME(const std::string& chosenName) {
  size_t nameStart = chosenName.size();
  while (nameStart > 0 && !isSeparator(chosenName[nameStart - 1]))
    --nameStart;
  SAVEFILEPATH = chosenName.substr(0, nameStart);
  FULLSAVEFILENAME = chosenName.substr(nameStart);
  // A leading dot starts a hidden name, not an extension.
  const size_t lastDot = FULLSAVEFILENAME.rfind('.');
  SAVEFILEEXTENSION =
      lastDot == std::string::npos || lastDot == 0 ? "" : FULLSAVEFILENAME.substr(lastDot);
  SAVEFILENAME = FULLSAVEFILENAME.substr(0, FULLSAVEFILENAME.find('.'));
}

// A single part goes to the name as chosen. Otherwise the part's start address tells the files
// apart: with "out/game.bin", a part starting at 0200 gets "out/game0200.bin".
std::string PARTFILENAME(int32_t part) {
  if (BUFFERS_INUSE == 1) return SAVEFILEPATH + FULLSAVEFILENAME;
  return SAVEFILEPATH + SAVEFILENAME + INTTOHEX(BUFFERPARTS[part].BUFFERSTART, 4) +
         SAVEFILEEXTENSION;
}

// Accepts leading blanks and one "$", then hex digits to the very end, so " $1F" is 31. Empty
// text, a lone "$" and trailing blanks throw ConvertError.
int32_t HEXTEXTTOINT(const std::string& text) {
  const auto invalid = [&text] {
    return ConvertError("\"" + text + "\" is not a valid hexadecimal number");
  };
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  if (i < text.size() && text[i] == '$') ++i;
  if (i == text.size()) throw invalid();
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      throw invalid();
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checked after each digit, so value never outgrows its 64 bits however long the text is,
    // while leading zeros stay harmless.
    if (value > 0xFFFFFFFFu) throw invalid();
  }
  // Eight-digit values from 80000000 up come out negative, FFFFFFFF as -1; callers that want an
  // address therefore test for below zero as well.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool VALIDATEHEXWORD(const std::string& HEXSTRING) {
  try {
    const int32_t value = HEXTEXTTOINT(HEXSTRING);
    return value >= 0 && value <= 0xFFFF;
  } catch (const ConvertError&) {
    return false;
  }
}

std::string INTTOHEX(int32_t value, int digits) {
  char text[16];
  // digits is a minimum width, not a limit: 12345 hex with 4 digits still prints in full. A
  // negative value prints as its 32-bit pattern, -1 as FFFFFFFF.
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<uint32_t>(value));
  return text;
}

bool RUNCONVERSION(RunHost& host) {
  INITBUFFER();
  host.statusLine("Conversion started");
  // A run that returns early below leaves its input open with the flag set; the next run closes it
  // here before opening another.
  if (LOADFILEOPEN) {
    LOADFILE.close();
    LOADFILEOPEN = false;
  }
  const std::string loadName = host.loadFileName();
  if (loadName.empty()) {
    host.message("Missing name for file to load from");
    return false;
  }
  try {
    // Opened before the save name is looked at, so an unreadable input is reported before the user
    // is asked about overwriting.
    LOADFILE.open(loadName);
  } catch (const IoError& error) {
    host.message("Error opening " + loadName + "  " + error.description());
    return false;
  }
  LOADFILEOPEN = true;
  const std::string saveName = host.saveFileName();
  if (saveName.empty()) {
    host.message("Missing name for file to save into");
    return false;
  }
  if (FILEEXISTS(saveName) &&
      !host.askYesNo("File exists", "Overwrite existing file " + saveName + " ?")) {
    return false;
  }
  // A value outside the image would have the address-less readers store outside it.
  STARTADDRESS = HEXTEXTTOINT(host.startAddressText());
  if (STARTADDRESS < 0 || STARTADDRESS > 0xFFFF) {
    host.message("Not a valid start address, must be hex 0 .. FFFF");
    return false;
  }
  host.statusLine("File to convert : ");
  host.statusLine(loadName);
  host.statusLine("Start address   : " + INTTOHEX(STARTADDRESS, 4));
  host.statusLine("Save to         : " + saveName);

  // Cleared so that an earlier run's success cannot pass for this one's.
  HLOADED = false;
  const InputFormat input = host.inputFormat();
  READINPUT(input);
  if (input == InputFormat::KimTape) host.setTapeIdText(INTTOHEX(TAPEID, 2));
  if (!HLOADED) {
    host.statusLine("File is not a valid hex file, not loaded");
    host.statusLine("Error is " + EXITREASON);
    return false;
  }
  if (BUFFERS_INUSE == 0) {
    host.statusLine("Empty input file, nothing to convert to");
    return false;
  }
  host.statusLine("Start address read  " + INTTOHEX(STARTADDRESS, 4));
  host.statusLine("Conversion write started");

  // Drops text left by the read, which would otherwise show up in the write's failure line.
  EXITREASON.clear();
  SAVED = false;
  WRITEOUTPUT(host.outputFormat(), host);
  // A write error the output's buffer still holds surfaces here, before any report.
  if (SAVEFILEOPEN) SAVEFILE.flush();
  if (SAVED) {
    REPORTPARTS(host);
    host.statusLine("Conversion finished to ");
    host.statusLine(saveName);
  } else {
    host.statusLine("Conversion failed " + EXITREASON);
  }
  // After writing a KIM tape this is the ID taken from the host's text, otherwise the one read.
  if (input == InputFormat::KimTape) host.statusLine("KIM tape ID = " + INTTOHEX(TAPEID, 2));

  if (LOADFILEOPEN) {
    LOADFILE.close();
    LOADFILEOPEN = false;
  }
  if (SAVEFILEOPEN) {
    SAVEFILE.close();
    SAVEFILEOPEN = false;
  }
  return SAVED;
}

}  // namespace zanthery
