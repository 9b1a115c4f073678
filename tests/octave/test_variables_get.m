% Reading variables back: cfsGetVarDesc (operation 16) and cfsGetVarVal
% (operation 17), with what the library stores scripted on the double.

%!test
%! % cfsGetVarDesc hands handle, varNo and varKind over as 32-bit values and
%! % returns the size (16 bits, sign-extended), the code (8 bits,
%! % sign-extended) and the texts whole; nothing stored gives 0 and ''.
%! d21 = char (mod (0:20, 26) + 'a');
%! cases = {
%!   {12, 7, 'mV', 'gain'},              {12, 7, 'mV', 'gain'}
%!   {65535, 200, 'abcdefghi', d21},     {-1, -56, 'abcdefghi', d21}
%!   {32768, 127, '', ''},               {-32768, 127, '', ''}
%!   {},                                 {0, 0, '', ''}
%!   {[], 5, [], 'only'},                {0, 5, '', 'only'}
%! };
%! for i = 1:rows (cases)
%!   [outs, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 16, outs);
%!   r = run_cmd (4, 'cfsGetVarDesc', 2^32 + 3, 2^16 + 1, -1);
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning) && isempty (r.printed), label);
%!   assert (isequal (r.outputs(1:2), expected(1:2)), label);
%!   assert (strcmp (r.outputs{3}, expected{3}) && strcmp (r.outputs{4}, expected{4}), label);
%!   assert (isequal (calls_of (16).args, [3 2^16+1 -1]), label);
%! end

%!test
%! % Any input count but 4 prints a line (with no line end), makes no
%! % outputs, calls nothing, and is neither a warning nor an error.
%! for args = {{}, {1, 2}, {1, 2, 3, 4}}
%!   cfsrecorder ('reset');
%!   r = run_cmd (4, 'cfsGetVarDesc', args{1}{:});
%!   assert (r.printed, 'Three input parameters - filehandle, varNo, varKind - are needed!');
%!   assert (isempty (r.error) && isempty (r.warning));
%!   assert (r.made, -1);
%!   assert (cfsrecorder ('count'), 0);
%! end

%!test
%! % cfsGetVarVal reads the stored value as code varType (low 16 bits): a
%! % number for codes 2 to 6, a text for code 7 cut to varSize when given.
%! % A value the library leaves unwritten reads as 0 or ''.
%! long = char (mod (0:32766, 26) + 'a');
%! cases = {
%!   % varType,  extra,     stored,                              expected
%!   2,          {},        uint8([255 255]),                    -1
%!   3,          {},        uint8([255 255]),                    65535
%!   2^16 + 3,   {},        uint8([255 255]),                    65535
%!   2,          {10},      uint8([1 2 3 4 5 6 7 8]),            513
%!   2,          {'x'},     uint8([0 128]),                      -32768
%!   4,          {},        typecast(int32(-70000), 'uint8'),    -70000
%!   5,          {},        typecast(single(0.1), 'uint8'),      double(single(0.1))
%!   6,          {},        typecast(pi, 'uint8'),               pi
%!   6,          {},        [],                                  0
%!   7,          {10},      'abcd',                              'abcd'
%!   7.5,        {3},       'abcdef',                            'abc'
%!   7,          {2^16 + 2}, 'abcdef',                           'ab'
%!   7,          {-1},      'abc',                               ''
%!   7,          {0},       'abc',                               ''
%!   7,          {},        long(1:40),                          long(1:40)
%!   7,          {5},       long,                                long(1:5)
%!   7,          {},        long,                                long
%!   7,          {10},      [],                                  ''
%!   2,          {},        uint8([]),                           0
%!   7,          {},        uint8([]),                           ''
%! };
%! for i = 1:rows (cases)
%!   [varType, extra, stored, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 17, {stored});
%!   r = run_cmd (1, 'cfsGetVarVal', 2^32 + 6, 4, 1, 2, varType, extra{:});
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning), [label ': ' r.error]);
%!   v = r.outputs{1};
%!   if (ischar (expected))
%!     assert (ischar (v) && strcmp (v, expected), label);
%!     assert (isempty (v) || isequal (size (v), [1 numel(expected)]), label);
%!   else
%!     assert (isa (v, 'double') && isequal (v, expected), label);
%!   end
%!   assert (isequal (calls_of (17).args, [6 4 1 2]), label);
%! end

%!test
%! % The receiving area holds any stored value: a 32767-character text (the
%! % longest a 16-bit varSize allows) written whatever varType and varSize
%! % say, under AddressSanitizer too.
%! full = [uint8(char (mod (0:32766, 26) + 'a')), 0];
%! for args = {{2}, {6}, {7, 1}, {7, -5}}
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 17, {full});
%!   r = run_cmd (1, 'cfsGetVarVal', 1, 1, 0, 0, args{1}{:});
%!   assert (isempty (r.error));
%!   assert (numel (calls_of (17)), 1);
%! end

%!test
%! % varType outside 2..7 returns nothing, silently, and calls nothing; a
%! % wrong input count warns.
%! msg = 'cfsGetVarVal: five or 6 input parameters - filehandle, varNo, varKind, dSect, varType (varSize)- are needed!';
%! cases = {
%!   {1, 1, 0, 0, 1},            ''
%!   {1, 1, 0, 0, 8},            ''
%!   {1, 1, 0, 0, 0},            ''
%!   {1, 1, 0, 0, -1, 10},       ''
%!   {1, 1, 0, 0, 2^16 + 8},     ''
%!   {1, 1, 0, 0},               msg
%!   {},                         msg
%!   {1, 1, 0, 0, 7, 10, 0},     msg
%! };
%! for i = 1:rows (cases)
%!   [args, warned] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsGetVarVal', args{:});
%!   label = sprintf ('case %d', i);
%!   assert (strcmp (r.warning, warned), [label ': ' r.warning]);
%!   assert (isempty (r.error) && isempty (r.printed), label);
%!   assert (r.made == -1, label);
%!   assert (cfsrecorder ('count') == 0, label);
%! end

%!test
%! % Arguments of the wrong kind are refused before the library is called;
%! % varSize is read only for code 7.
%! cases = {
%!   {'h', 1, 0, 0, 2},       'cfsGetVarVal: handle must be a real numeric or logical value with at least one element'
%!   {1, 1, 0, 0, []},        'cfsGetVarVal: varType must be a real numeric or logical value with at least one element'
%!   {1, 1, 0, 0, 7, 'x'},    'cfsGetVarVal: varSize must be a real numeric or logical value with at least one element'
%!   {1, {}, 0},              'cfsGetVarDesc: varNo must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   args = cases{i,1};
%!   if (numel (args) == 3)
%!     r = run_cmd (4, 'cfsGetVarDesc', args{:});
%!   else
%!     r = run_cmd (1, 'cfsGetVarVal', args{:});
%!   end
%!   assert (ends_with (r.error, cases{i,2}), r.error);
%!   assert (cfsrecorder ('count') == 0);
%! end
