% General information, file information and the comment: warnings for wrong
% input counts, the texts and values handed back, and the comment as it
% reaches the library.

%!test
%! % A wrong input count is a warning: no library call, no outputs.
%! cases = {
%!   'cfsGetGenInfo',  3, {},      'cfsGetGenInfo: one input parameter (filehandle) needed'
%!   'cfsGetGenInfo',  3, {1, 2},  'cfsGetGenInfo: one input parameter (filehandle) needed'
%!   'cfsGetFileInfo', 4, {},      'cfsGetFileInfo: one input parameter (filehandle) needed'
%!   'cfsGetFileInfo', 4, {1, 2},  'cfsGetFileInfo: one input parameter (filehandle) needed'
%!   'cfsSetComment',  0, {},      'cfsSetComment: not enough parameters: need 2 - see CFS definitions'
%!   'cfsSetComment',  0, {1},     'cfsSetComment: not enough parameters: need 2 - see CFS definitions'
%! };
%! for i = 1:rows (cases)
%!   [name, nout, args, msg] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (nout, name, args{:});
%!   label = sprintf ('case %d', i);
%!   assert (strcmp (r.warning, msg), [label ': ' r.warning]);
%!   assert (isempty (r.error), label);
%!   assert (r.made <= 0, label);
%!   assert (cfsrecorder ('count') == 0, label);
%! end

%!test
%! % cfsGetGenInfo returns the three texts the library stored, in buffer
%! % order, whole up to 9, 9 and 73 characters; nothing stored gives three
%! % empty texts.
%! long = char (mod (0:72, 26) + 'A');
%! cases = {
%!   {'10:11:12', '31/12/99', 'a comment'},  {'10:11:12', '31/12/99', 'a comment'}
%!   {'123456789', '987654321', long},       {'123456789', '987654321', long}
%!   {},                                     {'', '', ''}
%!   {[], 'only date', []},                  {'', 'only date', ''}
%! };
%! for i = 1:rows (cases)
%!   [outs, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 14, outs);
%!   r = run_cmd (3, 'cfsGetGenInfo', 2^32 + 4);
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning), label);
%!   for k = 1:3
%!     assert (ischar (r.outputs{k}) && rows (r.outputs{k}) <= 1, label);
%!     assert (strcmp (r.outputs{k}, expected{k}), label);
%!   end
%!   assert (calls_of (14).args == 4, label);
%! end

%!test
%! % cfsGetFileInfo returns the four 16-bit values in pointer order,
%! % sign-extended; values not stored read as 0.
%! cases = {
%!   {4, 2, 1, 12},            [4 2 1 12]
%!   {65535, 32768, 32767, 0}, [-1 -32768 32767 0]
%!   {},                       [0 0 0 0]
%!   {[], [], 9},              [0 0 9 0]
%! };
%! for i = 1:rows (cases)
%!   [outs, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 15, outs);
%!   r = run_cmd (4, 'cfsGetFileInfo', -3);
%!   assert (isequal (cell2mat (r.outputs), expected), sprintf ('case %d', i));
%!   assert (calls_of (15).args == -3);
%! end

%!test
%! % cfsSetComment hands the handle and at most 72 characters of the comment
%! % (by columns) to the library, and returns nothing whatever the library
%! % answers; inputs after the comment are ignored.
%! long = char (mod (0:99, 26) + 'a');
%! cases = {
%!   {7, 'short'},             'short'
%!   {7, long},                long(1:72)
%!   {7, long(1:72)},          long(1:72)
%!   {7, long(1:73)},          long(1:72)
%!   {7, ''},                  ''
%!   {7, ['x'; 'y'; 'z']},     'x'
%!   {7, 'kept', 'extra', {}}, 'kept'
%! };
%! for i = 1:rows (cases)
%!   [args, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 10, -6);
%!   r = run_cmd (0, 'cfsSetComment', args{:});
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning) && isempty (r.printed), label);
%!   c = calls_of (10);
%!   assert (numel (c) == 1 && c.args == 7, label);
%!   assert (strcmp (c.texts{1}, expected), label);
%! end

%!test
%! % A comment or handle of the wrong kind is refused before the library.
%! cases = {
%!   {7, 42},         'cfsSetComment: comment must be a character array'
%!   {'h', 'text'},   'cfsSetComment: handle must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (0, 'cfsSetComment', cases{i,1}{:});
%!   assert (ends_with (r.error, cases{i,2}), r.error);
%!   assert (cfsrecorder ('count') == 0);
%! end
