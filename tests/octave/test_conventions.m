% The argument conventions, through commands that pass their arguments
% straight to the library: scalar arguments (cfsOpenFile, cfsCloseFile),
% string arguments with a capacity (cfsOpenFile's 1024-byte name), and
% scalar results.

%!test
%! % Scalar arguments: truncated toward zero to 64 bits, then the low 32 bits.
%! cases = {
%!   3.99,          3
%!   -0.5,          0
%!   -2.9,         -2
%!   NaN,           0
%!   Inf,           0
%!   -Inf,          0
%!   2^32 + 1,      1
%!   2^31,         -2^31
%!   -2^31 - 1,     2^31 - 1
%!   2^63,          0
%!   -2^63,         0
%!   2^53,          0
%!   [7 8 9],       7
%!   int8(-5),     -5
%!   uint16(65535), 65535
%!   int32(7),      7
%!   single(2.5),   2
%!   true,          1
%!   int64(2^40 + 3), 3
%!   intmin('int64'), 0
%!   uint64(2^63),  0
%!   -2^63 + 2048,  2048
%!   2^63 - 2048,  -2048
%!   2^53 + 2,      2
%!   uint64(2^64 - 1), 0
%!   int64(-2^62) - 5, -5
%!   sparse([4 5]),  4
%!   sparse([0 5]),  0
%!   sparse(true),   1
%!   sparse(zeros(2)), 0
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsCloseFile', cases{i,1});
%!   assert (isempty (r.error), r.error);
%!   c = calls_of (12);
%!   assert_same (c.args, cases{i,2}, sprintf ('case %d', i));
%! end

%!test
%! % Scalar results: 16-bit results are sign-extended, 32-bit ones taken signed.
%! cases = {12, 'cfsCloseFile', -1, -1; 12, 'cfsCloseFile', 32767, 32767;
%!          26, 'cfsCommitCFSFile', 65535, -1; 26, 'cfsCommitCFSFile', 32768, -32768;
%!          27, 'cfsFileSize', 2^31, -2^31; 27, 'cfsFileSize', 2^31 - 1, 2^31 - 1;
%!          27, 'cfsFileSize', 70000, 70000};
%! for i = 1:rows (cases)
%!   [ord, name, value, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', ord, value);
%!   r = run_cmd (1, name, 3);
%!   assert (r.outputs{1}, expected);
%!   assert (class (r.outputs{1}), 'double');
%!   assert (size (r.outputs{1}), [1 1]);
%! end

%!test
%! % String arguments: the name is copied whole up to 1023 characters (a
%! % longer one is refused, see test_file_open_close); a column counts one
%! % character; an empty text is empty.
%! long = char (mod (0:1099, 26) + 'a');
%! cases = cell (0, 2);
%! cases(end+1,:) = {'data.cfs', 'data.cfs'};
%! cases(end+1,:) = {long(1:1023), long(1:1023)};
%! cases(end+1,:) = {'', ''};
%! cases(end+1,:) = {char(zeros (0, 5)), ''};
%! cases(end+1,:) = {['abc'; 'def'], 'adb'};
%! cases(end+1,:) = {['x'; 'y'; 'z'], 'x'};
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsOpenFile', cases{i,1}, 1.7, -0.2);
%!   assert (isempty (r.error), r.error);
%!   c = calls_of (13);
%!   assert_same (c.texts{1}, cases{i,2}, sprintf ('case %d', i));
%!   assert (c.args, [1 0]);
%! end

%!test
%! % A number where a text is expected, and anything but a real number where
%! % a number is expected, raises an error naming the command and the
%! % argument before the library is called.
%! cases = {
%!   {'cfsOpenFile', 42, 0, 0},            'cfsOpenFile: fName must be a character array'
%!   {'cfsOpenFile', {'a'}, 0, 0},         'cfsOpenFile: fName must be a character array'
%!   {'cfsOpenFile', 'f', [], 0},          'cfsOpenFile: enableWrite must be a real numeric or logical value with at least one element'
%!   {'cfsOpenFile', 'f', 0, 1+2i},        'cfsOpenFile: memoryTable must be a real numeric or logical value with at least one element'
%!   {'cfsOpenFile', 'f', 'w', 0},         'cfsOpenFile: enableWrite must be a real numeric or logical value with at least one element'
%!   {'cfsCloseFile', {}},                 'cfsCloseFile: handle must be a real numeric or logical value with at least one element'
%!   {'cfsCloseFile', struct('a', 1)},     'cfsCloseFile: handle must be a real numeric or logical value with at least one element'
%!   {'cfsCloseFile', zeros(0, 3)},        'cfsCloseFile: handle must be a real numeric or logical value with at least one element'
%!   {'cfsCloseFile', int8([])},           'cfsCloseFile: handle must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, cases{i,1}{:});
%!   assert (ends_with (r.error, cases{i,2}), r.error);
%!   assert (cfsrecorder ('count'), 0);
%! end
