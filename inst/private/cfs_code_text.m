function text = cfs_code_text (code)
  % The meaning of a negative result code of the CFS library, as the
  % layer's messages give it: the first words of the code's meaning in
  % the reference (RESULT CODES of help tolvexan), which a test compares.
  switch (code)
    case -1
      text = 'no free handle: 128 files are open';
    case -2
      text = 'the file cannot be created or opened';
    case -3
      text = 'not a data file of this library, or damaged';
    case -4
      text = 'read or write failure of the storage';
    case -5
      text = 'the handle names no open file';
    case -6
      text = 'not allowed in this file''s mode';
    case -7
      text = 'bad channel number, or number of channels';
    case -8
      text = 'no such data section';
    case -9
      text = 'bad variable number or kind, or number of variables';
    case -10
      text = ['bad argument: a size, offset, count, flag, type code or ' ...
              'text outside what the operation takes'];
    case -11
      text = 'out of memory';
    case -12
      text = 'stored bytes fail their checksum: the file is damaged there';
    otherwise
      text = 'an unknown failure of the library';
  end
end
