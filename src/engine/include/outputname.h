// How the window names the file to save to: the name it proposes beside the input, and whether a
// name the person gives is taken as it is or with the checked format's extension added. Names
// are the file system's bytes.
#pragma once

#include <string>

#include "formats.h"

namespace zanthery {

// Who gave the output its name: nobody yet, the window from the input's, the person with an
// extension the window added, or the person.
enum class OutputNaming { None, Proposed, ExtensionAdded, Person };

// The input's folder and name, without its last extension, with `format`'s usual extension;
// empty where the input's name has nothing before that extension, and where the proposal would
// be the input itself, which the conversion would then replace.
std::string PROPOSEDOUTPUT(const std::string& input, const Format& format);

// A name given without an extension, which no file has yet, takes the checked format's usual
// extension; a file that is there under the name, a device as much as a file, keeps its name.
bool TAKESEXTENSION(const std::string& name);

// How a name given for the output is taken: none for an empty one.
OutputNaming NAMINGOF(const std::string& name);

// The format a name given for the output checks, by its extension: null where the extension
// names none. A format that commonly goes by another's extension keeps it: `.hex` is Intel
// HEX's usual name as much as plain hex's, so with Intel HEX checked it stays.
const Format* FORMATFOROUTPUT(const std::string& name, const Format& checked);
// Whether `format` is kept for `name` by that rule, though the extension names another.
bool KEPTFOROUTPUT(const std::string& name, const Format& checked);

// `name` with its extension replaced by `format`'s usual one, as a click on a format asks of a
// name the person gave; `name` itself where its extension already names the format, where it
// has none, and for a format of no extension of its own.
std::string RENAMEDFOROUTPUT(const std::string& name, const Format& format);

}  // namespace zanthery
