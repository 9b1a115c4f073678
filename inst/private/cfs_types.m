function t = cfs_types (code)
  % What the layer needs to know of a sample data type code (2 to 6): the
  % class of its stored values, their size in bytes and their range, and
  % whether they are integers; an empty struct for any other code. Without
  % an argument, the table of all five. This is the one place that knows
  % them.
  persistent table;
  if (isempty (table))
    table = struct ('code',    {2, 3, 4, 5, 6}, ...
                    'class',   {'int16', 'uint16', 'int32', 'single', 'double'}, ...
                    'size',    {2, 2, 4, 4, 8}, ...
                    'lo',      {-32768, 0, -2^31, -Inf, -Inf}, ...
                    'hi',      {32767, 65535, 2^31 - 1, Inf, Inf}, ...
                    'integer', {true, true, true, false, false});
  end
  if (nargin == 0)
    t = table;
  else
    t = table([table.code] == code);
  end
end
