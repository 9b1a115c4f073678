% Held variable descriptions (cfsSetVarDesc) and setting values by the held
% data type code (cfsSetVarVal). The held sets are seen as creation hands
% them to the recording double (variables_held).

%!test
%! % cfsSetVarDesc fills record varNo (low 16 bits) of the file set when
%! % varKind's low 16 bits are 0, else of data-section set DSVAindex; a
%! % DSVAindex outside 0..1 warns and uses set 0, and a file variable never
%! % reads it. It calls no library operation. Each case uses its own record.
%! msg = 'cfsSetVarDesc: DSVAindex must be 0 or 1, setting to 0';
%! cases = {
%!   % varNo,    varKind, extra,  set, warning,  record
%!   10,         0,       {},     0,   '',       10
%!   11,         0,       {5},    0,   '',       11
%!   12,         0,       {'x'},  0,   '',       12
%!   13,         2^16,    {1},    0,   '',       13
%!   14,         1,       {},     1,   '',       14
%!   15,         1,       {0},    1,   '',       15
%!   16,         1,       {1},    2,   '',       16
%!   17,         -3,      {1.9},  2,   '',       17
%!   18,         2,       {2},    1,   msg,      18
%!   19,         2,       {-1},   1,   msg,      19
%!   2^16 + 20,  1,       {2^16 + 1}, 2, '',     20
%!   21.9,       7,       {1, 'more'}, 2, '',    21
%! };
%! for i = 1:rows (cases)
%!   [varNo, varKind, extra, set, warned, record] = cases{i,:};
%!   desc = sprintf ('case %d', i);
%!   cfsrecorder ('reset');
%!   r = run_cmd (0, 'cfsSetVarDesc', 99, varNo, varKind, 40 + i, 3, 'mV', desc, extra{:});
%!   assert (isempty (r.error), [desc ': ' r.error]);
%!   assert (strcmp (r.warning, warned), [desc ': ' r.warning]);
%!   assert (cfsrecorder ('count') == 0, desc);
%!   [sets{1:3}] = variables_held ();
%!   for k = 0:2
%!     expected = zeros (1, 36, 'uint8');
%!     if (k == set)
%!       expected = variables_record (desc, 3, 'mV', 40 + i);
%!     end
%!     assert (isequal (sets{k+1}(record + 1, :), expected), sprintf ('%s, set %d', desc, k));
%!   end
%! end

%!test
%! % Field values: varSize takes the low 16 bits, varType the low 8; units
%! % are cut to 8 characters and the description to 20, by columns.
%! d25 = 'abcdefghijklmnopqrstuvwxy';
%! cases = {
%!   % varSize, varType, units,         description,   expected record
%!   70000,     258,     'ms',          'time',        variables_record('time', 2, 'ms', 4464)
%!   -1,        -1,      'mV',          'gain',        variables_record('gain', 255, 'mV', -1)
%!   2^15,      7.9,     '0123456789',  d25,           variables_record(d25(1:20), 7, '01234567', -2^15)
%!   3,         6,       '',            '',            variables_record('', 6, '', 3)
%!   3,         6,       ['a'; 'b'],    ['ab'; 'cd'],  variables_record('ac', 6, 'a', 3)
%!   int16(9),  uint8(5), char(zeros(0, 4)), 'x',     variables_record('x', 5, '', 9)
%! };
%! for i = 1:rows (cases)
%!   [varSize, varType, units, desc, expected] = cases{i,:};
%!   % A record of its own, so earlier texts leave nothing behind.
%!   tolvexan ('cfsSetVarDesc', 0, 30 + i, 1, varSize, varType, units, desc, 1);
%!   cfsrecorder ('reset');
%!   [~, ~, ds1] = variables_held ();
%!   assert (isequal (ds1(30 + i + 1, :), expected), sprintf ('case %d', i));
%! end

%!test
%! % Describing a record again overwrites each text from its start: the
%! % bytes after the new zero keep what they held.
%! tolvexan ('cfsSetVarDesc', 0, 40, 0, 1, 2, 'ABCDEFGH', 'abcdefghijklmnopqrst');
%! tolvexan ('cfsSetVarDesc', 0, 40, 0, 5, 3, 'Z', 'xy');
%! cfsrecorder ('reset');
%! fileSet = variables_held ();
%! expected = [uint8('xy'), 0, uint8('defghijklmnopqrst'), 0, 0, 3, 0, uint8('Z'), 0, uint8('CDEFGH'), 0, 0, 5, 0];
%! assert (fileSet(41, :), expected);

%!test
%! % Refusals change no record and call nothing: too few inputs warn; a
%! % varNo outside 0..99 and a units or description that is no text raise
%! % an error (also when the other fields were fine to write).
%! tolvexan ('cfsSetVarDesc', 0, 50, 1, 4, 2, 'uV', 'kept');
%! cfsrecorder ('reset');
%! [before{1:3}] = variables_held ();
%! cfsrecorder ('reset');
%! few = 'cfsSetVarDesc: not enough parameters: need handle, varNo, varKind, varSize, varType, units, description, (DSVAindex)';
%! cases = {
%!   {0, 50, 1, 9, 9, 'x'},              few,  ''
%!   {},                                 few,  ''
%!   {0, 100, 1, 9, 9, 'x', 'y'},        '',   'cfsSetVarDesc: varNo must be from 0 to 99'
%!   {0, -1, 0, 9, 9, 'x', 'y'},         '',   'cfsSetVarDesc: varNo must be from 0 to 99'
%!   {0, 2^15, 0, 9, 9, 'x', 'y'},       '',   'cfsSetVarDesc: varNo must be from 0 to 99'
%!   {0, 50, 1, 9, 9, 42, 'y'},          '',   'cfsSetVarDesc: units must be a character array'
%!   {0, 50, 1, 9, 9, 'x', {}},          '',   'cfsSetVarDesc: description must be a character array'
%!   {0, 50, 1, 9, [], 'x', 'y'},        '',   'cfsSetVarDesc: varType must be a real numeric or logical value with at least one element'
%!   {0, 50, 1, 9, 9, 'x', 'y', 'z'},    '',   'cfsSetVarDesc: DSVAindex must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   [args, warned, msg] = cases{i,:};
%!   r = run_cmd (0, 'cfsSetVarDesc', args{:});
%!   label = sprintf ('case %d', i);
%!   assert (strcmp (r.warning, warned), [label ': ' r.warning]);
%!   assert (isempty (msg) && isempty (r.error) || ends_with (r.error, msg), [label ': ' r.error]);
%! end
%! assert (cfsrecorder ('count'), 0);
%! [after{1:3}] = variables_held ();
%! assert (isequal (after, before));

%!test
%! % cfsSetVarVal converts by the held code: codes 2 to 4 as a 32-bit
%! % integer truncated toward zero (codes 2 and 3 use its low 16 bits, the
%! % first two bytes), 5 as the nearest single, 6 as the double itself, 7 as
%! % a text cut to the held varSize (empty when that is negative). Any real
%! % numeric class serves.
%! i32 = @(v) typecast (int32 (v), 'uint8');
%! txt = @(s) [uint8(s), 0];
%! cases = {
%!   % code, varSize, value,          bytes seen by operation 11
%!   2,      0,   -1.7,                i32(-1)
%!   2,      0,   65535,               i32(65535)
%!   3,      0,   65535,               uint8([255 255 0 0])
%!   3,      0,   2^16 + 5,            uint8([5 0 1 0])
%!   4,      0,   3.99,                i32(3)
%!   4,      0,   -2^31 - 1,           i32(2^31 - 1)
%!   4,      0,   [7 8],               i32(7)
%!   4,      0,   int8(-5),            i32(-5)
%!   4,      0,   true,                i32(1)
%!   5,      0,   0.1,                 typecast(single(0.1), 'uint8')
%!   5,      0,   1e39,                typecast(single(Inf), 'uint8')
%!   5,      0,   uint16(7),           typecast(single(7), 'uint8')
%!   6,      0,   pi,                  typecast(pi, 'uint8')
%!   6,      0,   [2.5 7],             typecast(2.5, 'uint8')
%!   6,      0,   int32(-3),           typecast(-3, 'uint8')
%!   6,      0,   single(0.1),         typecast(double(single(0.1)), 'uint8')
%!   7,      5,   'abcdefgh',          txt('abcde')
%!   7,      20,  'abc',               txt('abc')
%!   7,      5,   '',                  txt('')
%!   7,      5,   ['x'; 'y'; 'z'],     txt('x')
%!   7,      0,   'abc',               txt('')
%!   7,      -3,  'abc',               txt('')
%!   7,      -1,  '',                  txt('')
%! };
%! for i = 1:rows (cases)
%!   [code, varSize, value, bytes] = cases{i,:};
%!   tolvexan ('cfsSetVarDesc', 0, 60, 1, varSize, code, '', '');
%!   cfsrecorder ('reset');
%!   cfsrecorder ('peek', 11, numel (bytes));
%!   r = run_cmd (0, 'cfsSetVarVal', 9, 60, 1, 3, value);
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning), [label ': ' r.error]);
%!   c = calls_of (11);
%!   assert (numel (c) == 1, label);
%!   assert (isequal (c.args, [9 60 1 3]), label);
%!   assert (isequal (c.inputs{1}, bytes), label);
%! end

%!test
%! % Operation 11 always receives a zero-filled area of 32768 bytes with the
%! % value at its start, whatever the held code and size: the library reads
%! % the value by the file's own description, which may be longer. The
%! % double records the whole area (a smaller one would be a heap overflow
%! % under AddressSanitizer).
%! area = @(bytes) [uint8(bytes), zeros(1, 32768 - numel (bytes), 'uint8')];
%! longest = char (mod (0:32766, 26) + 'a');
%! cases = {
%!   % code, varSize, value,        start of the area
%!   2,      0,       -2,           typecast(int32(-2), 'uint8')
%!   5,      0,       0.5,          typecast(single(0.5), 'uint8')
%!   6,      0,       [2.5 7],      typecast(2.5, 'uint8')
%!   7,      1,       'xyz',        uint8('x')
%!   7,      0,       'xyz',        uint8([])
%!   7,      32767,   [longest 'q'], uint8(longest)
%! };
%! for i = 1:rows (cases)
%!   [code, varSize, value, bytes] = cases{i,:};
%!   tolvexan ('cfsSetVarDesc', 0, 62, 1, varSize, code, '', '');
%!   cfsrecorder ('reset');
%!   cfsrecorder ('peek', 11, 40000);
%!   r = run_cmd (0, 'cfsSetVarVal', 9, 62, 1, 3, value);
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning), [label ': ' r.error]);
%!   assert (isequal (calls_of (11).inputs{1}, area (bytes)), label);
%! end
%! % The writer stamp of a new file the same way.
%! cfsrecorder ('reset');
%! cfsrecorder ('peek', 11, 32768);
%! h = tolvexan ('cfsCreateCFSFile', 'f.cfs', '', 1, 1, 1, 0);
%! assert (isequal (calls_of (11).inputs{1}, area (typecast (int32 (1600), 'uint8'))));

%!test
%! % The record: varNo's low 16 bits (the library gets all 32), varKind's low
%! % 16 bits and DSVAindex. A DSVAindex outside 0..1 warns and uses set 0,
%! % for a file variable too.
%! tolvexan ('cfsSetVarDesc', 0, 61, 1, 0, 2, '', '', 0);
%! tolvexan ('cfsSetVarDesc', 0, 61, 1, 0, 5, '', '', 1);
%! tolvexan ('cfsSetVarDesc', 0, 61, 0, 0, 6, '', '');
%! msg = 'cfsSetVarVal: DSVAindex must be 0 or 1, setting to 0';
%! asInt = typecast (int32 (0), 'uint8');
%! asSingle = typecast (single (0.5), 'uint8');
%! asDouble = typecast (0.5, 'uint8');
%! cases = {
%!   % varNo,     varKind, extra,   sent args,           bytes,    warning
%!   61,          1,       {},      [4 61 1 0],          asInt,    ''
%!   61,          1,       {0},     [4 61 1 0],          asInt,    ''
%!   61,          1,       {1},     [4 61 1 0],          asSingle, ''
%!   61,          -2,      {1.9},   [4 61 -2 0],         asSingle, ''
%!   61,          1,       {2},     [4 61 1 0],          asInt,    msg
%!   61,          1,       {-1, 'x'}, [4 61 1 0],        asInt,    msg
%!   2^16 + 61,   1,       {1},     [4 2^16+61 1 0],     asSingle, ''
%!   61,          0,       {},      [4 61 0 0],          asDouble, ''
%!   61,          2^16,    {1},     [4 61 2^16 0],       asDouble, ''
%!   61,          0,       {3},     [4 61 0 0],          asDouble, msg
%! };
%! for i = 1:rows (cases)
%!   [varNo, varKind, extra, sent, bytes, warned] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('peek', 11, numel (bytes));
%!   r = run_cmd (0, 'cfsSetVarVal', 4, varNo, varKind, 0, 0.5, extra{:});
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error), [label ': ' r.error]);
%!   assert (strcmp (r.warning, warned), [label ': ' r.warning]);
%!   c = calls_of (11);
%!   assert (isequal (c.args, sent), label);
%!   assert (isequal (c.inputs{1}, bytes), label);
%! end

%!test
%! % Refusals, all before the library: too few inputs warn; a record never
%! % described (code 0) or with a code outside 2..7, a varNo outside 0..99,
%! % a value with no first element under codes 2 to 6, and a value of the
%! % wrong kind raise an error.
%! for code = 2:7
%!   tolvexan ('cfsSetVarDesc', 0, 70 + code, 1, 4, code, '', '');
%! end
%! tolvexan ('cfsSetVarDesc', 0, 81, 1, 4, 1, '', '');
%! tolvexan ('cfsSetVarDesc', 0, 88, 1, 4, 8, '', '');
%! few = 'cfsSetVarVal: not enough parameters need handle,varNo,varKind,dataSection,value, (DSVAindex)';
%! wrong = 'Wrong data type or vType not set';
%! range = 'cfsSetVarVal: varNo must be from 0 to 99';
%! empty = 'cfsSetVarVal: value must be a real numeric or logical value with at least one element';
%! cases = {
%!   {1, 72, 1, 0},          few,  ''
%!   {},                     few,  ''
%!   {1, 99, 1, 0, 5},       '',   wrong
%!   {1, 99, 0, 0, 5},       '',   wrong
%!   {1, 72, 1, 0, 5, 1},    '',   wrong
%!   {1, 81, 1, 0, 5},       '',   wrong
%!   {1, 88, 1, 0, 5},       '',   wrong
%!   {1, 100, 1, 0, 5},      '',   range
%!   {1, -1, 0, 0, 5},       '',   range
%!   {1, 2^16 - 1, 1, 0, 5}, '',   range
%!   {1, 72, 1, 0, []},      '',   empty
%!   {1, 73, 1, 0, zeros(0, 3)}, '', empty
%!   {1, 74, 1, 0, int8([])}, '',  empty
%!   {1, 75, 1, 0, []},      '',   empty
%!   {1, 76, 1, 0, []},      '',   empty
%!   {1, 72, 1, 0, 'a'},     '',   empty
%!   {1, 76, 1, 0, {1}},     '',   empty
%!   {1, 77, 1, 0, 5},       '',   'cfsSetVarVal: value must be a character array'
%!   {'h', 72, 1, 0, 5},     '',   'cfsSetVarVal: handle must be a real numeric or logical value with at least one element'
%! };
%! cfsrecorder ('reset');
%! for i = 1:rows (cases)
%!   [args, warned, msg] = cases{i,:};
%!   r = run_cmd (0, 'cfsSetVarVal', args{:});
%!   label = sprintf ('case %d', i);
%!   assert (strcmp (r.warning, warned), [label ': ' r.warning]);
%!   assert (isempty (msg) && isempty (r.error) || ends_with (r.error, msg), [label ': ' r.error]);
%! end
%! assert (cfsrecorder ('count'), 0);

%!test
%! % The record is chosen before its fields are read: a bad DSVAindex warns
%! % before a bad field is refused, and a DSVAindex of the wrong class is
%! % named before the fields.
%! cfsrecorder ('reset');
%! r = run_cmd (0, 'cfsSetVarDesc', 0, 5, 1, 0, [], 'u', 'd', 7);
%! assert (r.warning, 'cfsSetVarDesc: DSVAindex must be 0 or 1, setting to 0');
%! assert (ends_with (r.error, 'cfsSetVarDesc: varType must be a real numeric or logical value with at least one element'), r.error);
%! r = run_cmd (0, 'cfsSetVarDesc', 0, 5, 1, 0, 'bad', 'u', 'd', 'x');
%! assert (ends_with (r.error, 'cfsSetVarDesc: DSVAindex must be a real numeric or logical value with at least one element'), r.error);
%! % A file variable never reads input 8, whatever it holds.
%! r = run_cmd (0, 'cfsSetVarDesc', 0, 5, 0, 0, 2, 'u', 'd', {});
%! assert (isempty (r.error) && isempty (r.warning));
