% File creation: the arguments of operations 2 and 11, the description sets
% handed over, the writer stamp in file variable 0, DSVAindex, and calls
% refused before anything changes.

%!test
%! % Runs first, in a module just loaded: every held record is zero; the
%! % first creation hands over its stamp in file record 0 and zeros elsewhere.
%! stamp = variables_record ('Written from Matlab', 2, 'tolvexan', 0);
%! for set = 0:1
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsCreateCFSFile', 'z.cfs', '', 0, 0, 100, 100, set);
%!   c = calls_of (2);
%!   assert (isequal (c.inputs{1}, [stamp, zeros(1, 99 * 36, 'uint8')]));
%!   assert (isequal (c.inputs{2}, zeros (1, 3600, 'uint8')));
%! end

%!test
%! % Operation 2 receives name, comment, bSize, chan, FVs (1 when its low 16
%! % bits are zero) and DSVs; operation 11 then sets file variable 0 of the
%! % returned handle to 1600, whatever operation 2 returned, and that value
%! % is the output, sign-extended.
%! cases = {
%!   {512, 2, 3, 4},          7,     [512 2 3 4],        7
%!   {512, 2, 0, 0},          0,     [512 2 1 0],        0
%!   {512, 2, 2^16, 100},     1,     [512 2 1 100],      1
%!   {2^32 + 9, -1, 100, 5},  65535, [9 -1 100 5],       -1
%!   {1.9, 2.5, 1.9, 0.7},    -3,    [1 2 1 0],          -3
%!   {1024, 2^31, -2^32, 1},  32768, [1024 -2^31 1 1],   -32768
%! };
%! for i = 1:rows (cases)
%!   [args, result, sent, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 2, result);
%!   r = run_cmd (1, 'cfsCreateCFSFile', 'new.cfs', 'my comment', args{:});
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning), [label ': ' r.error]);
%!   c = calls_of ();
%!   assert (isequal ([c.ordinal], [2 11]), label);
%!   assert (isequal (c(1).texts, {'new.cfs', 'my comment'}), label);
%!   assert (isequal (c(1).args, sent), label);
%!   assert (isequal (c(2).args, [expected 0 0 0]), label);
%!   assert (isequal (c(2).inputs{1}, typecast (int32 (1600), 'uint8')), label);
%!   assert (isequal (r.outputs{1}, expected), label);
%! end

%!test
%! % The comment is cut to 75 characters; the name goes whole (a longer
%! % one is refused, see test_file_open_close). An extra input after
%! % DSVAindex is ignored.
%! long = char (mod (0:1199, 26) + 'a');
%! cases = {
%!   long(1:10),   long(1:100), long(1:10),   long(1:75)
%!   long(1:1023), long(1:75),  long(1:1023), long(1:75)
%!   long(1:5),    long(1:76),  long(1:5),    long(1:75)
%!   '',           '',          '',           ''
%! };
%! for i = 1:rows (cases)
%!   [name, com, sentName, sentCom] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsCreateCFSFile', name, com, 0, 1, 1, 1, 0, 'ignored');
%!   assert (isempty (r.error), r.error);
%!   c = calls_of (2);
%!   assert (strcmp (c.texts{1}, sentName) && strcmp (c.texts{2}, sentCom), sprintf ('case %d', i));
%! end

%!test
%! % DSVAindex chooses the data-section set handed over: 0 without it, its
%! % low 16 bits otherwise; anything but 0 or 1 warns and uses set 0.
%! desc0 = variables_record ('set zero', 4, 'V', 0);
%! desc1 = variables_record ('set one', 5, 'A', 0);
%! tolvexan ('cfsSetVarDesc', 0, 0, 1, 0, 4, 'V', 'set zero', 0);
%! tolvexan ('cfsSetVarDesc', 0, 0, 1, 0, 5, 'A', 'set one', 1);
%! msg = 'cfsCreateCFSFile: DSVAindex must be 0 or 1, setting to 0';
%! cases = {
%!   {},         desc0, ''
%!   {0},        desc0, ''
%!   {1},        desc1, ''
%!   {1.9},      desc1, ''
%!   {-0.5},     desc0, ''
%!   {2^16 + 1}, desc1, ''
%!   {2},        desc0, msg
%!   {-1},       desc0, msg
%!   {2^15},     desc0, msg
%! };
%! for i = 1:rows (cases)
%!   [extra, expected, warned] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsCreateCFSFile', 'd.cfs', '', 0, 1, 1, 1, extra{:});
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error), label);
%!   assert (strcmp (r.warning, warned), [label ': ' r.warning]);
%!   c = calls_of (2);
%!   assert (isequal (c.inputs{2}, expected), label);
%!   assert (numel (calls_of (11)) == 1, label);
%! end

%!test
%! % The stamp replaces the description, code and units a script gave file
%! % variable 0 but keeps its varSize, also when the library refuses the
%! % file; cfsSetVarVal then converts file variable 0 by code 2.
%! tolvexan ('cfsSetVarDesc', 0, 0, 0, 1234, 7, 'ABCDEFGH', 'abcdefghijklmnopqrst');
%! cfsrecorder ('reset');
%! cfsrecorder ('result', 2, -2);
%! r = run_cmd (1, 'cfsCreateCFSFile', 's.cfs', '', 0, 1, 2, 0);
%! assert (r.outputs{1}, -2);
%! c = calls_of ();
%! assert ([c.ordinal], [2 11]);
%! assert (c(2).args, [-2 0 0 0]);
%! stamp = variables_record ('Written from Matlab', 2, 'tolvexan', 1234);
%! assert (c(1).inputs{1}(1:36), stamp);
%! % The other records go over as described.
%! tolvexan ('cfsSetVarDesc', 0, 1, 0, 8, 3, 'mV', 'gain');
%! cfsrecorder ('reset');
%! r = run_cmd (1, 'cfsCreateCFSFile', 's.cfs', '', 0, 1, 2, 0);
%! assert (calls_of (2).inputs{1}, [stamp, variables_record('gain', 3, 'mV', 8)]);
%! cfsrecorder ('reset');
%! r = run_cmd (0, 'cfsSetVarVal', 5, 0, 0, 0, 70000.7);
%! assert (isempty (r.error), r.error);
%! assert (calls_of (11).inputs{1}, typecast (int32 (70000), 'uint8'));

%!test
%! % Refused calls: an error, no library call, and no stamp (file variable 0
%! % keeps code 0, so cfsSetVarVal still refuses it). FVs and DSVs above 100
%! % would make the library read past the held sets.
%! cases = {
%!   {'f.cfs', '', 0, 0, 1},             'cfsCreateCFSFile: not enough parameters: need fName, com, bSize, chan, FVs, DSVs, (DSVAindex)'
%!   {},                                 'cfsCreateCFSFile: not enough parameters: need fName, com, bSize, chan, FVs, DSVs, (DSVAindex)'
%!   {'f.cfs', '', 0, 0, 101, 0},        'cfsCreateCFSFile: FVs must be from 0 to 100'
%!   {'f.cfs', '', 0, 0, -1, 0},         'cfsCreateCFSFile: FVs must be from 0 to 100'
%!   {'f.cfs', '', 0, 0, 2^16 + 5, 0},   'cfsCreateCFSFile: FVs must be from 0 to 100'
%!   {'f.cfs', '', 0, 0, 1, 101},        'cfsCreateCFSFile: DSVs must be from 0 to 100'
%!   {'f.cfs', '', 0, 0, 1, -1},         'cfsCreateCFSFile: DSVs must be from 0 to 100'
%!   {'f.cfs', '', 0, 0, 1, 2^32 + 1},   ''
%!   {7, '', 0, 0, 1, 0},                'cfsCreateCFSFile: fName must be a character array'
%!   {'f.cfs', 7, 0, 0, 1, 0},           'cfsCreateCFSFile: com must be a character array'
%!   {'f.cfs', '', 0, 0, 1, []},         'cfsCreateCFSFile: DSVs must be a real numeric or logical value with at least one element'
%!   {'f.cfs', '', 0, 0, 1, 0, 'x'},     'cfsCreateCFSFile: DSVAindex must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   [args, msg] = cases{i,:};
%!   tolvexan ('cfsSetVarDesc', 0, 0, 0, 0, 0, '', '');
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsCreateCFSFile', args{:});
%!   label = sprintf ('case %d', i);
%!   if (isempty (msg))
%!     % DSVs 2^32 + 1 is 1 in 32 bits: accepted.
%!     assert (isempty (r.error), [label ': ' r.error]);
%!     assert (calls_of (2).args(4) == 1, label);
%!     continue;
%!   end
%!   assert (ends_with (r.error, msg), [label ': ' r.error]);
%!   assert (isempty (r.warning), label);
%!   assert (cfsrecorder ('count') == 0, label);
%!   r = run_cmd (0, 'cfsSetVarVal', 1, 0, 0, 0, 5);
%!   assert (ends_with (r.error, 'Wrong data type or vType not set'), label);
%! end
