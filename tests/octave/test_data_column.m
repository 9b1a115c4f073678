% Where the column of a read comes from: long columns from the interpreter,
% short ones from mxCreateDoubleMatrix, and mxCreateDoubleMatrix again when
% the interpreter's answer cannot be used. tolvexan_hooked is the module
% built with a test hook: the global column_hook forces a source ('created',
% 'interpreter') or answers in the interpreter's place (a function handle
% called with 'zeros', n, 1), and column_path says which source the last
% column came from ('created', 'interpreter' or 'fallback').

%!function [value, path, calls] = hooked_read (hook, varargin)
%!  global column_hook column_path
%!  column_hook = hook;
%!  column_path = '';
%!  cfsrecorder ('reset');
%!  cfsrecorder ('pattern', varargin{end});
%!  cfsrecorder ('data', column_bytes (varargin{end-1}, varargin{end}));
%!  [value, warnings, err] = data_read_with ('tolvexan_hooked', varargin{:});
%!  column_hook = [];
%!  assert (isempty (warnings) && isempty (err), 'a clean read');
%!  path = column_path;
%!  calls = cfsrecorder ('log');
%!endfunction

%!function bytes = column_bytes (n, code)
%!  % n elements of random bits (NaNs with payloads, subnormals and
%!  % infinities among them for codes 5 and 6), the same for every call.
%!  sizes = [0 2 2 4 4 8];
%!  state = rand ('state');
%!  rand ('state', n + code);
%!  bytes = uint8 (floor (rand (1, n * sizes(code)) * 256));
%!  rand ('state', state);
%!endfunction

%!function [value, warnings, err] = data_read_with (module, varargin)
%!  value = [];
%!  err = '';
%!  lastwarn ('');
%!  try
%!    value = feval (module, varargin{:});
%!  catch caught
%!    err = caught.message;
%!  end
%!  warnings = lastwarn ();
%!endfunction

%!function args = read_args (command, n, code)
%!  if (strcmp (command, 'cfsGetChanData'))
%!    args = {command, 3, 1, 2, 0, n, code};
%!  else
%!    args = {command, 3, 2, 0, n, code};
%!  end
%!endfunction

%!function t = ifelse_text (condition, yes, no)
%!  if (condition)
%!    t = yes;
%!  else
%!    t = no;
%!  end
%!endfunction

%!function z = column_reentering (~, r, c)
%!  % Answers in the interpreter's place after making a read of its own.
%!  global column_hook column_inner
%!  column_hook = 'created';
%!  column_inner = tolvexan_hooked ('cfsGetChanData', 1, 0, 1, 50000, 10000, 3);
%!  z = zeros (r, c);
%!endfunction

%!test
%! % Every code, both commands, around the length from which columns come
%! % from the interpreter, past 16 MiB of stored elements, and in several
%! % pieces: the module's column, the hooked module's and the column of
%! % mxCreateDoubleMatrix hold the same bits, and the library sees the
%! % same calls, pieces, areas and places either way.
%! least = 32768;
%! cases = {
%!   2, [1, least - 1, least, least + 1, 70000]
%!   3, [least - 1, least, 70000]
%!   4, [least - 1, least, 40000]
%!   5, [least - 1, least, 40000]
%!   6, [least - 1, least, 20000, 2^21, 2^21 + 1]
%! };
%! for command = {'cfsGetChanData', 'cfsReadData'}
%!   for i = 1:rows (cases)
%!     code = cases{i,1};
%!     for n = cases{i,2}
%!       what = sprintf ('%s, %d elements of code %d', command{1}, n, code);
%!       args = read_args (command{1}, n, code);
%!       [created, path, calls] = hooked_read ('created', args{:});
%!       data_same (path, 'created', what);
%!       [fresh, path, freshCalls] = hooked_read ('', args{:});
%!       data_same (path, ifelse_text (n >= least, 'interpreter', 'created'), what);
%!       [asked, path, askedCalls] = hooked_read ('interpreter', args{:});
%!       data_same (path, 'interpreter', what);
%!       cfsrecorder ('reset');
%!       cfsrecorder ('pattern', code);
%!       cfsrecorder ('data', column_bytes (n, code));
%!       shipped = feval ('tolvexan', args{:});
%!       data_same (cfsrecorder ('log'), calls, what);
%!       data_same (freshCalls, calls, what);
%!       data_same (askedCalls, calls, what);
%!       data_same ({class(created), isreal(created), size(created)}, {'double', true, [n 1]}, what);
%!       bits = typecast (created, 'uint64');
%!       for other = {fresh, asked, shipped}
%!         data_same ({class(other{1}), isreal(other{1}), size(other{1})}, ...
%!                    {'double', true, [n 1]}, what);
%!         data_same (typecast (other{1}, 'uint64'), bits, what);
%!       end
%!     end
%!   end
%! end

%!test
%! % An interpreter answer that fails or is not an n x 1 real full double
%! % column is not written into: the column comes from
%! % mxCreateDoubleMatrix and holds the same bits; the script sees no
%! % warning, no error and no change of lasterr.
%! n = 40000;
%! answers = {
%!   @(f, r, c) error ('tolvexan:test', 'simulated failure')
%!   @(f, r, c) zeros (r, c, 'single')
%!   @(f, r, c) int32 (zeros (r, c))
%!   @(f, r, c) false (r, c)
%!   @(f, r, c) complex (zeros (r, c))
%!   @(f, r, c) sparse (r, c)
%!   @(f, r, c) zeros (c, r)
%!   @(f, r, c) zeros (r - 1, c)
%!   @(f, r, c) zeros (r + 1, c)
%!   @(f, r, c) zeros (r, c, 2)
%!   @(f, r, c) num2cell (zeros (r, c))
%! };
%! for command = {'cfsGetChanData', 'cfsReadData'}
%!   for code = [2 6]
%!     args = read_args (command{1}, n, code);
%!     [expected, ~, calls] = hooked_read ('created', args{:});
%!     for i = 1:numel (answers)
%!       what = sprintf ('%s code %d, answer %s', command{1}, code, func2str (answers{i}));
%!       lasterr ('before');
%!       [value, path, answerCalls] = hooked_read (answers{i}, args{:});
%!       data_same (lasterr (), 'before', what);
%!       data_same (path, 'fallback', what);
%!       data_same (answerCalls, calls, what);
%!       data_same ({class(value), isreal(value), issparse(value), size(value)}, ...
%!                  {'double', true, false, [n 1]}, what);
%!       data_same (typecast (value, 'uint64'), typecast (expected, 'uint64'), what);
%!     end
%!   end
%! end

%!test
%! % A read made while the interpreter is asked for another read's column
%! % leaves that read's column alone: both columns are right.
%! global column_hook column_path column_inner
%! cfsrecorder ('reset');
%! cfsrecorder ('pattern', 3);
%! column_hook = @column_reentering;
%! outer = tolvexan_hooked ('cfsGetChanData', 1, 0, 1, 0, 40000, 3);
%! column_hook = [];
%! data_same (column_path, 'interpreter', 'outer read');
%! data_same (outer, data_pattern (3, 0:39999), 'outer read');
%! data_same (column_inner, data_pattern (3, 50000:59999), 'inner read');
