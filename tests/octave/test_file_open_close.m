% Opening, committing, closing and measuring files, and the library's error
% report: input-count rules, what reaches the library, and what comes back.
% (Scalar and string argument conventions and the sign of results are also
% exercised in test_conventions.)

%!test
%! % Input counts: exact for cfsOpenFile and cfsFileSize, minimums for
%! % cfsCommitCFSFile and cfsCloseFile (inputs after the handle are not even
%! % read), none for cfsFileError. A refusal is an error and calls nothing.
%! openMsg = 'cfsOpenFile: incorrect parameters: need filename, enableWrite, memoryTable';
%! sizeMsg = 'cfsFileSize: not enough parameters for cfsFileSize: need file handle';
%! cases = {
%!   'cfsOpenFile',      {},                   openMsg,  13, []
%!   'cfsOpenFile',      {'a.cfs', 1},         openMsg,  13, []
%!   'cfsOpenFile',      {'a.cfs', 1, 0, 0},   openMsg,  13, []
%!   'cfsOpenFile',      {'a.cfs', 1, 0},      '',       13, [1 0]
%!   'cfsCommitCFSFile', {},                   'cfsCommitCFSFile: not enough parameters: need file handle', 26, []
%!   'cfsCommitCFSFile', {5, 6, 'junk', {}},   '',       26, 5
%!   'cfsCloseFile',     {},                   'cfsCloseFile: not enough parameters: need file handle', 12, []
%!   'cfsCloseFile',     {5, struct()},        '',       12, 5
%!   'cfsFileSize',      {},                   sizeMsg,  27, []
%!   'cfsFileSize',      {5, 6},               sizeMsg,  27, []
%!   'cfsFileSize',      {5},                  '',       27, 5
%!   'cfsFileError',     {},                   '',       25, zeros(1, 0)
%!   'cfsFileError',     {'x', {}, 3},         '',       25, zeros(1, 0)
%! };
%! for i = 1:rows (cases)
%!   [name, args, msg, ord, sent] = cases{i,:};
%!   nout = 1 + 3 * strcmp (name, 'cfsFileError');
%!   cfsrecorder ('reset');
%!   r = run_cmd (nout, name, args{:});
%!   label = sprintf ('case %d (%s)', i, name);
%!   assert (isempty (r.warning), label);
%!   if (isempty (msg))
%!     assert (isempty (r.error), [label ': ' r.error]);
%!     assert (r.made == nout, label);
%!     c = calls_of ();
%!     assert (isequal ([c.ordinal], ord), label);
%!     assert (isequal (c.args, sent), label);
%!   else
%!     assert (ends_with (r.error, msg), [label ': ' r.error]);
%!     assert (cfsrecorder ('count') == 0, label);
%!   end
%! end

%!test
%! % cfsOpenFile hands name, enableWrite and memoryTable over in that order,
%! % as full 32-bit values, and returns the 16-bit result sign-extended,
%! % whether it is a handle or a refusal.
%! cases = {
%!   {'a.cfs', 1, 0},            0,     0,      [1 0]
%!   {'b.cfs', 2^32 + 3, -1},    65535, -1,     [3 -1]
%!   {'c.cfs', 0, 2^31},         32768, -32768, [0 -2^31]
%!   {'d.cfs', -7.9, 70000},     -2,    -2,     [-7 70000]
%! };
%! for i = 1:rows (cases)
%!   [args, result, expected, sent] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 13, result);
%!   r = run_cmd (1, 'cfsOpenFile', args{:});
%!   assert (isequal (r.outputs{1}, expected), sprintf ('case %d', i));
%!   c = calls_of (13);
%!   assert (c.texts, args(1));
%!   assert (isequal (c.args, sent), sprintf ('case %d', i));
%! end

%!test
%! % A file name is used whole or not at all: one of more than 1023
%! % characters, or with a zero inside, is refused with an error naming
%! % fName before any library call, never handed over shorter. A 2-row
%! % name is taken by columns, as every text is.
%! long = char (mod (0:1199, 26) + 'a');
%! tooLong = 'fName must have at most 1023 characters';
%! zero = 'fName must not contain a zero character';
%! cases = {
%!   % name,                 sent or error
%!   long(1:1023),           long(1:1023)
%!   long(1:1024),           tooLong
%!   long,                   tooLong
%!   ['a.cfs' char(0) 'x'],  zero
%!   [char(0) 'a.cfs'],      zero
%!   [long(1:1022) char(0)], zero
%!   ['ab'; 'cd'],           'ac'
%!   repmat('x', 2, 1023),   repmat('x', 1, 1023)
%!   repmat('x', 2, 1024),   tooLong
%!   char(zeros(0, 2000)),   ''
%! };
%! calls = {'cfsOpenFile', {0, 0}, 13; 'cfsCreateCFSFile', {'', 1, 1, 1, 0}, 2};
%! for k = 1:rows (calls)
%!   [cmd, rest, ordinal] = calls{k,:};
%!   for i = 1:rows (cases)
%!     [name, outcome] = cases{i,:};
%!     label = sprintf ('%s case %d', cmd, i);
%!     cfsrecorder ('reset');
%!     r = run_cmd (1, cmd, name, rest{:});
%!     if (strncmp (outcome, 'fName', 5))
%!       assert (ends_with (r.error, [cmd ': ' outcome]), [label ': ' r.error]);
%!       assert (cfsrecorder ('count'), 0, label);
%!     else
%!       assert (isempty (r.error), [label ': ' r.error]);
%!       assert (strcmp (calls_of (ordinal).texts{1}, outcome), label);
%!     end
%!   end
%! end

%!test
%! % cfsFileError: output 0 is the operation's result, outputs 1 to 3 the
%! % three values it stores, in pointer order and sign-extended; values it
%! % does not store read as 0.
%! cases = {
%!   1, {65535, 13, -2},   [1 -1 13 -2]
%!   0, {},                [0 0 0 0]
%!   1, {[], 27, []},      [1 0 27 0]
%!   65535, {3, 32768, 7}, [-1 3 -32768 7]
%! };
%! for i = 1:rows (cases)
%!   [result, outs, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 25, result);
%!   cfsrecorder ('out', 25, outs);
%!   r = run_cmd (4, 'cfsFileError');
%!   assert (isequal (cell2mat (r.outputs), expected), sprintf ('case %d', i));
%!   assert (all (cellfun (@(v) isa (v, 'double') && isequal (size (v), [1 1]), r.outputs)));
%! end

%!test
%! % Handles reach commit, close and size as full 32-bit values.
%! for name = {'cfsCommitCFSFile', 26; 'cfsCloseFile', 12; 'cfsFileSize', 27}'
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, name{1}, 2^32 + 5);
%!   assert (calls_of (name{2}).args == 5, name{1});
%!   r = run_cmd (1, name{1}, -70000);
%!   c = calls_of (name{2});
%!   assert (c(end).args == -70000, name{1});
%! end
