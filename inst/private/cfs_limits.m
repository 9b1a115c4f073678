function L = cfs_limits ()
  % The limits of a file's contents that the layer checks before it
  % writes: channels, variables of each kind and data sections a file may
  % have, and the longest texts kept (comment; channel name and variable
  % description; units). They are the binary interface's, as
  % platform/cfs_abi.h states them: a test compares the two.
  L = struct ('channels', 1024, 'vars', 100, 'sections', 32767, ...
              'comment', 72, 'name', 20, 'units', 8);
end
