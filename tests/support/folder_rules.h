#pragma once
// Access rules of a paper folder, played by the fault injector.

namespace testsupport {

// The rule common on shared installations: the files of a folder named
// "Paper" may be written, but no new file (a replacement beside a user file)
// or folder may be made in it. Stays until the fault injector is reset.
void RefuseNewFilesInPaperFolder();

}  // namespace testsupport
