% Data-section flags: cfsDSFlags (operation 24) in read and set mode. The
% double records the flag word as it is on entry, after setit.

%!test
%! % Read mode (setit's low 16 bits not 1): the word starts at 0, any fifth
%! % input is not read, and what the library writes comes back unsigned.
%! cases = {
%!   {4, 2, 0},               double(0xFFFF), [4 2 0 0],        65535
%!   {4, 2, 0},               double(0x8000), [4 2 0 0],        32768
%!   {4, 2, 0, 7},            5,      [4 2 0 0],        5
%!   {4, 2, 0, {}},           5,      [4 2 0 0],        5
%!   {4, 2, 2, 7},            [],     [4 2 2 0],        0
%!   {4, 2, -1, 7},           3,      [4 2 -1 0],       3
%!   {4, 2, 65536, 7},        3,      [4 2 65536 0],    3
%!   {2^32 + 4, 3.9, 0.5, 7}, 1,      [4 3 0 0],        1
%! };
%! for i = 1:rows (cases)
%!   [args, written, expected, flags] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 24, {written});
%!   r = run_cmd (1, 'cfsDSFlags', args{:});
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning), label);
%!   assert (isequal (calls_of (24).args, expected), label);
%!   assert (isequal (r.outputs{1}, flags), label);
%! end

%!test
%! % Set mode: the word starts as flagSet's low 16 bits; setit passes whole.
%! % The word after the call is the result; the library's result is not.
%! cases = {
%!   {4, 2, 1, 5.7},          [4 2 1 5],          5
%!   {4, 2, 1, 65536 + 3},    [4 2 1 3],          3
%!   {4, 2, 1, -1},           [4 2 1 65535],      65535
%!   {4, 2, 1, double(0x8001)},       [4 2 1 32769],      32769
%!   {4, 2, 65537, 9},        [4 2 65537 9],      9
%!   {4, 2, 1.9, 6, 'x'},     [4 2 1 6],          6
%! };
%! for i = 1:rows (cases)
%!   [args, expected, flags] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 24, -6);
%!   r = run_cmd (1, 'cfsDSFlags', args{:});
%!   label = sprintf ('case %d', i);
%!   assert (isempty (r.error) && isempty (r.warning), label);
%!   assert (isequal (calls_of (24).args, expected), label);
%!   assert (isequal (r.outputs{1}, flags), label);
%! end

%!test
%! % Too few inputs is an error, and so is set mode without a flagSet; no
%! % call is made either way.
%! msg = 'cfsDSFlags: not enough parameters: need handle, dSect and setit (and, perhaps, flagSet)';
%! for args = {{}, {4, 2}, {4, 2, 1}, {4, 2, 65537}, {4, 2, 1.5}}
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsDSFlags', args{1}{:});
%!   label = sprintf ('%d arguments', numel (args{1}));
%!   assert (ends_with (r.error, msg), label);
%!   assert (isempty (r.warning), label);
%!   assert (isequal (cfsrecorder ('count'), 0), label);
%! end

%!test
%! % A bad flagSet is refused by name in set mode only.
%! cfsrecorder ('reset');
%! r = run_cmd (1, 'cfsDSFlags', 4, 2, 1, 'abc');
%! assert (ends_with (r.error, 'cfsDSFlags: flagSet must be a real numeric or logical value with at least one element'), r.error);
%! r = run_cmd (1, 'cfsDSFlags', 4, 2, {}, 1);
%! assert (ends_with (r.error, 'cfsDSFlags: setit must be a real numeric or logical value with at least one element'), r.error);
%! assert (cfsrecorder ('count'), 0);
