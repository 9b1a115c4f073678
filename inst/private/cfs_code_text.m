function text = cfs_code_text (code)
  % The meaning of a negative result code of the CFS library, as text.
  switch (code)
    case -1
      text = 'no free file handle: too many files are open';
    case -2
      text = 'the file cannot be created or opened';
    case -3
      text = 'not a data file of this library, or damaged';
    case -4
      text = 'a read or write of the storage failed';
    case -5
      text = 'the handle names no open file';
    case -6
      text = 'not allowed in this file''s mode';
    case -7
      text = 'bad channel number, or number of channels';
    case -8
      text = 'no such data section';
    case -9
      text = 'no such variable';
    case -10
      text = 'a size, offset, count, type code or text was refused';
    case -11
      text = 'out of memory';
    case -12
      text = 'stored bytes fail their checksum: the file is damaged there';
    otherwise
      text = 'an unknown failure of the library';
  end
end
