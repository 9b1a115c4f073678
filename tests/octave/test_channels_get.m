% Reading channel descriptions: cfsGetFileChan (operation 18) and
% cfsGetDSChan (operation 19), the widths of what comes back, the places the
% library leaves alone, and the count warnings.

%!test
%! % cfsGetFileChan: the texts as stored, the byte fields sign-extended from
%! % 8 bits and the word fields from 16 bits.
%! name21 = char ('A' + (0:20));
%! cases = {
%!   {'Voltage', 'mV', 'ms', double(0xC8), double(0x7F), double(0x8000), double(0x7FFF)}, {'Voltage', 'mV', 'ms', -56, 127, -32768, 32767}
%!   {name21, '12345678', '123456789', double(0x80), double(0xFF), double(0xFFFF), 1}, {name21, '12345678', '123456789', -128, -1, -1, 1}
%!   {'', '', 'x', 0, 1, 0, -2},  {'', '', 'x', 0, 1, 0, -2}
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 18, cases{i,1});
%!   r = run_cmd (7, 'cfsGetFileChan', 4.8, 2^32 + 3);
%!   assert (isempty (r.error) && isempty (r.warning), [r.error r.warning]);
%!   c = calls_of (18);
%!   assert (c.args, [4 3]);
%!   assert (isequal (r.outputs(4:7), cases{i,2}(4:7)), sprintf ('case %d', i));
%!   for k = 1:3
%!     assert (ischar (r.outputs{k}) && strcmp (r.outputs{k}, cases{i,2}{k}), ...
%!             sprintf ('case %d text %d', i, k));
%!   end
%!   assert (all (cellfun (@(v) isa (v, 'double') && isequal (size (v), [1 1]), r.outputs(4:7))));
%! end

%!test
%! % Places the library does not write: empty texts and zeros, also when the
%! % library fails; no message either way.
%! cfsrecorder ('reset');
%! r = run_cmd (7, 'cfsGetFileChan', 1, 0);
%! assert (isempty (r.error) && isempty (r.warning));
%! assert (r.outputs, {'', '', '', 0, 0, 0, 0});
%! assert (all (cellfun ('ischar', r.outputs(1:3))));
%! cfsrecorder ('reset');
%! cfsrecorder ('out', 19, {5, 6, 0.5, 0.5, 0.5, 0.5});
%! cfsrecorder ('failAt', 1, -7);
%! r = run_cmd (6, 'cfsGetDSChan', 1, 0, 1);
%! assert (isempty (r.error) && isempty (r.warning));
%! assert (r.outputs, {0, 0, 0, 0, 0, 0});
%! assert (calls_of (19).result, -7);

%!test
%! % cfsGetDSChan: two signed 32-bit fields and four singles widened exactly;
%! % each place has its own value, so a swap shows.
%! cases = {
%!   {2^31 - 1, -2^31, 0.1, 2.75, -Inf, Inf},  [2^31 - 1, -2^31, 0.10000000149011612, 2.75, -Inf, Inf]
%!   {70000, -1, -0.5, 2^24 + 1, 1e-45, NaN},    [70000, -1, -0.5, 2^24, 2^-149, NaN]
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 19, cases{i,1});
%!   r = run_cmd (6, 'cfsGetDSChan', 2^32 + 9, 3.7, -1.5);
%!   assert (isempty (r.error) && isempty (r.warning), [r.error r.warning]);
%!   assert (calls_of (19).args, [9 3 -1]);
%!   assert (isequaln ([r.outputs{:}], cases{i,2}), sprintf ('case %d', i));
%! end

%!test
%! % What cfsSetDSChan hands over comes back unchanged through cfsGetDSChan:
%! % 0.1 as its nearest single both ways.
%! cfsrecorder ('reset');
%! run_cmd (0, 'cfsSetDSChan', 1, 0, 0, 12, 500, 0.1, -3.3, 1e-3, 2^24 + 1);
%! sent = calls_of (4).args(4:9);
%! assert (sent(3), 0.10000000149011612);
%! cfsrecorder ('out', 19, num2cell (sent));
%! r = run_cmd (6, 'cfsGetDSChan', 1, 0, 0);
%! assert ([r.outputs{:}], [12, 500, double(single([0.1, -3.3, 1e-3])), 2^24]);

%!test
%! % Too few inputs: the warning alone, nothing called or made. More inputs
%! % than needed: the extra ones are not read.
%! cases = {
%!   7, 'cfsGetFileChan', {1},    'cfsGetFileChan: not enough parameters - need 2: file handle and channel number'
%!   7, 'cfsGetFileChan', {},     'cfsGetFileChan: not enough parameters - need 2: file handle and channel number'
%!   6, 'cfsGetDSChan',   {1, 2}, 'cfsGetDSChan: not enough parameters: need 3: file handle, channel number & dataSection'
%!   6, 'cfsGetDSChan',   {},     'cfsGetDSChan: not enough parameters: need 3: file handle, channel number & dataSection'
%! };
%! for i = 1:rows (cases)
%!   [nout, name, args, msg] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (nout, name, args{:});
%!   assert (r.warning, msg);
%!   assert (isempty (r.error));
%!   assert (r.made, -1);
%!   assert (cfsrecorder ('count'), 0);
%! end
%! cfsrecorder ('reset');
%! r = run_cmd (7, 'cfsGetFileChan', 1, 2, {}, 'x');
%! assert (isempty (r.error) && isempty (r.warning));
%! assert (calls_of (18).args, [1 2]);
%! r = run_cmd (6, 'cfsGetDSChan', 1, 2, 3, struct ());
%! assert (isempty (r.error) && isempty (r.warning));
%! assert (calls_of (19).args, [1 2 3]);

%!test
%! % A bad handle, channel or section is refused by name before any call.
%! cases = {
%!   7, {'cfsGetFileChan', 'h', 0},    'cfsGetFileChan: handle must be a real numeric or logical value with at least one element'
%!   7, {'cfsGetFileChan', 1, []},     'cfsGetFileChan: channel must be a real numeric or logical value with at least one element'
%!   6, {'cfsGetDSChan', 1, 0, {}},    'cfsGetDSChan: dataSection must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (cases{i,1}, cases{i,2}{:});
%!   assert (ends_with (r.error, cases{i,3}), r.error);
%!   assert (cfsrecorder ('count'), 0);
%! end
