// The readers, in dispatch order. Each reads LOADFILE, which the run has opened at its first
// byte, into BUFFER and the part table, and sets HLOADED or leaves its text in EXITREASON.
#pragma once

namespace zanthery {

void LOADBINFILE();
void LOADPRGFILE();
void LOADHEXFILE();
void LOADINTELHEXFILE();
void LOADMOSPAPERTAPE();
void LOADTIMPAPERTAPE();
void LOADMOTOROLASREC();
void LOADAPPLE1HEX();
void LOADKIMTAPE();  // also sets TAPEID

}  // namespace zanthery
