#pragma once

class TBaseListFrame;

// Runs the find command of a list frame: builds the find dialog from the frame's grid, shows
// it, and on OK removes from the frame's data set every record that fails a condition.
void RunFindDialog(TBaseListFrame* frame);
