// How a writer opens and closes its files. A writer writes the parts in use and sets SAVED or
// leaves its text in EXITREASON.
#pragma once

#include <cstdint>
#include <string>

#include "formats.h"

namespace zanthery {

// Closes an open output file, which puts it in place (or holds it complete until the run puts
// all its files in place), and creates `SAFEFILENAME`, whose old file stays as it is until then. A
// failed create leaves SAVEFILEOPEN false and its reason in SAVEFILEERROR; a failure to close the
// previous file escapes as IoError.
void OPENSAVEFILE(const std::string& SAFEFILENAME);

// The file a writer that puts every part into one file writes, directory and all: the name the
// run hands it, or the chosen output name; and that file's own name, without the directory, as
// the writers' failure texts show it.
std::string CHOSENPATH(const WriterArguments& arguments);
std::string CHOSENNAME(const WriterArguments& arguments);

// The file of part `part`, named by the per-part rule after the chosen file, directory and all.
std::string PARTPATH(const WriterArguments& arguments, int32_t part);

// Opens the file of part `part`, named by the per-part rule after the chosen file. Where it can't
// be created the writer fails: SAVED false and EXITREASON `failure` followed by the name; the
// result is then false. Part 1 first checks that no two parts share a name, and fails the writer
// where two do.
bool OPENPARTFILE(const WriterArguments& arguments, int32_t part, const std::string& failure);
// Opens the one file of a writer that puts every part into the chosen file; where it can't be
// created the writer fails with SAVED false and EXITREASON `failure`.
bool OPENCHOSENFILE(const WriterArguments& arguments, const std::string& failure);
// Closes the output file a writer has finished, putting it in place, or holding it complete
// until the run puts all its files in place.
void CLOSESAVEFILE();

}  // namespace zanthery
