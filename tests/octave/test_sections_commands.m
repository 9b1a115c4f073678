% Whole data sections: cfsInsertDS (operation 8), cfsAppendDS (28),
% cfsRemoveDS (9), cfsClearDS (6), cfsGetDSSize (21) and cfsDSFlagValue
% (23): arguments in input order, result widths, and each command's own
% input-count rule, strength and message.

%!test
%! % Arguments reach the library in input order, truncated to 32 bits
%! % (16 bits for the flag number); distinct values show any swap.
%! cases = {
%!   'cfsInsertDS',    8, 1, {3.9, 2^32 + 2, -7.5},  [3 2 -7]
%!   'cfsAppendDS',   28, 1, {3, 70000, 2^31},       [3 70000 -2^31]
%!   'cfsRemoveDS',    9, 0, {-1, 5.2},              [-1 5]
%!   'cfsClearDS',     6, 1, {2^33 + 4},             4
%!   'cfsGetDSSize',  21, 1, {3, 4},                 [3 4]
%!   'cfsDSFlagValue', 23, 1, {2.7},                 2
%!   'cfsDSFlagValue', 23, 1, {16},                  16
%!   'cfsDSFlagValue', 23, 1, {-1},                  -1
%!   'cfsDSFlagValue', 23, 1, {65535},               -1
%!   'cfsDSFlagValue', 23, 1, {65536 + 3},           3
%!   'cfsDSFlagValue', 23, 1, {int32(-40000)},       25536
%! };
%! for i = 1:rows (cases)
%!   [name, ord, nout, args, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (nout, name, args{:});
%!   label = sprintf ('case %d (%s)', i, name);
%!   assert (isempty (r.error) && isempty (r.warning), label);
%!   assert (isequal (cfsrecorder ('count'), 1), label);
%!   assert (isequal (calls_of (ord).args, expected), label);
%! end

%!test
%! % Results: 16-bit signed for insert, append and clear; 32-bit signed and
%! % whole for the size; 16-bit unsigned for the flag value.
%! cases = {
%!   'cfsInsertDS',    8,  {1, 0, 0}, -1,       -1
%!   'cfsInsertDS',    8,  {1, 0, 0}, 65535,    -1
%!   'cfsAppendDS',   28,  {1, 0, 0}, -1,       -1
%!   'cfsAppendDS',   28,  {1, 0, 0}, 32768,    -32768
%!   'cfsClearDS',     6,  {1},       -1,       -1
%!   'cfsClearDS',     6,  {1},       32767,    32767
%!   'cfsGetDSSize',  21,  {1, 1},    40000,    40000
%!   'cfsGetDSSize',  21,  {1, 1},    2^31 - 1, 2^31 - 1
%!   'cfsGetDSSize',  21,  {1, 1},    -8,       -8
%!   'cfsDSFlagValue', 23, {3},       double(0xFFFF),   65535
%!   'cfsDSFlagValue', 23, {3},       double(0x8000),   32768
%! };
%! for i = 1:rows (cases)
%!   [name, ord, args, result, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', ord, result);
%!   r = run_cmd (1, name, args{:});
%!   label = sprintf ('case %d (%s)', i, name);
%!   assert (isempty (r.error) && isempty (r.warning), label);
%!   assert (isequal (r.outputs{1}, expected), label);
%!   assert (isequal (class (r.outputs{1}), 'double'), label);
%! end
%! % The library's own flag values, bit 15 included, come back unsigned.
%! cfsrecorder ('reset');
%! for n = [0 7 15]
%!   assert (tolvexan ('cfsDSFlagValue', n), 2^n);
%! end

%!test
%! % Count refusals: exact rules refuse one input too many as well as too
%! % few; each command keeps its own strength and message; nothing is read,
%! % called or made.
%! ins = 'cfsInsertDS: incorrect parameters: need filehandle, dataSection, flagSet';
%! app = 'cfsAppendDS: not enough parameters: need handle, lSize, flagSet';
%! rmv = 'cfsRemoveDS: incorrect parameters: need filehandle, dataSection';
%! clr = 'cfsClearDS: incorrect parameters: need filehandle';
%! siz = 'cfsGetDSSize: not enough parameters: need file handle and dataSection';
%! flv = 'cfsDSFlagValue: not enough parameters: need flag value (0-15)';
%! cases = {
%!   'cfsInsertDS',    1, {1, 2},          'warning', ins
%!   'cfsInsertDS',    1, {1, 2, 3, 4},    'warning', ins
%!   'cfsAppendDS',    1, {1, 2},          'error',   app
%!   'cfsAppendDS',    1, {1, 2, 3, 4},    'error',   app
%!   'cfsAppendDS',    1, {},              'error',   app
%!   'cfsRemoveDS',    0, {1},             'warning', rmv
%!   'cfsRemoveDS',    0, {1, 2, 3},       'warning', rmv
%!   'cfsClearDS',     1, {},              'warning', clr
%!   'cfsClearDS',     1, {1, 2},          'warning', clr
%!   'cfsGetDSSize',   1, {1},             'error',   siz
%!   'cfsGetDSSize',   1, {},              'error',   siz
%!   'cfsDSFlagValue', 1, {},              'error',   flv
%! };
%! for i = 1:rows (cases)
%!   [name, nout, args, strength, msg] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (nout, name, args{:});
%!   label = sprintf ('case %d (%s, %d arguments)', i, name, numel (args));
%!   if (strcmp (strength, 'error'))
%!     assert (ends_with (r.error, msg), label);
%!     assert (isempty (r.warning), label);
%!   else
%!     assert (isequal (r.warning, msg), label);
%!     assert (isempty (r.error), label);
%!     assert (isequal (r.made, -(nout > 0)), label);
%!   end
%!   assert (isequal (cfsrecorder ('count'), 0), label);
%! end

%!test
%! % Minimum rules: inputs after those read are ignored, whatever they are.
%! cfsrecorder ('reset');
%! r = run_cmd (1, 'cfsGetDSSize', 1, 2, {}, 'x');
%! assert (isempty (r.error) && isempty (r.warning));
%! assert (calls_of (21).args, [1 2]);
%! r = run_cmd (1, 'cfsDSFlagValue', 4, struct ());
%! assert (isempty (r.error) && isempty (r.warning));
%! assert (calls_of (23).args, 4);
%! assert (r.outputs{1}, 16);

%!test
%! % cfsRemoveDS makes no output, whatever output count is asked for, and
%! % ignores the library's result.
%! for nout = 0:2
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 9, -8);
%!   r = run_cmd (nout, 'cfsRemoveDS', 1, 2);
%!   assert (isempty (r.error) && isempty (r.warning));
%!   assert (r.made, -(nout > 0));
%!   assert (calls_of (9).args, [1 2]);
%! end

%!test
%! % A bad argument is refused by name before any call.
%! cases = {
%!   {'cfsInsertDS', 1, 'a', 0},  'cfsInsertDS: dataSection must be a real numeric or logical value with at least one element'
%!   {'cfsAppendDS', 1, 0, {}},   'cfsAppendDS: flagSet must be a real numeric or logical value with at least one element'
%!   {'cfsClearDS', []},          'cfsClearDS: handle must be a real numeric or logical value with at least one element'
%!   {'cfsGetDSSize', 1, 2i},     'cfsGetDSSize: dataSection must be a real numeric or logical value with at least one element'
%!   {'cfsDSFlagValue', 'x'},     'cfsDSFlagValue: flagNumber must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, cases{i,1}{:});
%!   assert (ends_with (r.error, cases{i,2}), r.error);
%!   assert (cfsrecorder ('count'), 0);
%! end
%! cfsrecorder ('reset');
%! r = run_cmd (0, 'cfsRemoveDS', 1, zeros (0, 1));
%! assert (ends_with (r.error, 'cfsRemoveDS: dataSection must be a real numeric or logical value with at least one element'), r.error);
%! assert (cfsrecorder ('count'), 0);
