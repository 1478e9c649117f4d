// What QUORVANE.EXE learns of the DOS machine it runs on, beyond files, console and clock
// (machine_dos.cpp; only the DOS program has it).
#pragma once

namespace quorvane {

// Whether SHARE is loaded (INT 2Fh 1000h), without which DOS's file locks lock nothing:
// the nodes of a BBS cannot keep each other out.
bool ShareLoaded();

}  // namespace quorvane
