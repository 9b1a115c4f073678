function [value, warnings, err] = data_read (varargin)
  % Calls tolvexan(varargin{:}) for one output. Returns that output ([] if
  % none was made), the warnings the call gave, in order (a cell of texts
  % without the "warning: " prefix), and its error message ('' if none).
  value = [];
  err = '';
  wstate = warning ('off', 'backtrace');
  text = evalc ('try, value = tolvexan (varargin{:}); catch caught, err = caught.message; end');
  warning (wstate);
  lines = strsplit (text, "\n");
  lines = lines(strncmp (lines, 'warning: ', 9));
  warnings = reshape (cellfun (@(l) l(10:end), lines, 'UniformOutput', false), 1, []);
end
