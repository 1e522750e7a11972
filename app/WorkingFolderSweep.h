#pragma once

namespace tl {

// Removes the working folders that runs of this program, the window's and the command line's alike,
// left in the temporary folder when they ended without removing them (killed, or stopped first):
// import folders and export working folders, each only on its marker's word that it is this
// program's and that its owner has ended (OwnedTemporaryFolder). Folders without that word are
// never touched, whatever their name and age. Reads a folder, so it runs off the GUI thread.
void sweepAbandonedWorkingFolders();

} // namespace tl
