% Against the recording double: the layer's native helper cfs_native, with
% the library's operations 101 to 103 (the double's test-only stand-ins)
% and without them (the standard operations, as with the Windows DLL); the
% caller's warning settings; a channel that is not of a sample type; a
% piece whose stored bytes fail their checksum; arguments that do not fit.

%!function script_file (sections)
%!  % Two int16 channels, a text section variable of 8 bytes, `sections`
%!  % sections whose sizes differ.
%!  cfsrecorder ('reset');
%!  cfsrecorder ('out', 15, {2, 1, 1, sections});
%!  cfsrecorder ('out', 14, {'10:00:00', '01/02/03', 'two'});
%!  cfsrecorder ('out', 16, {8, 7, 'u', 'Note'});
%!  cfsrecorder ('out', 17, {'abcdefghijk'});
%!  cfsrecorder ('out', 18, {'v', 'mV', 's', 2, 0, 2, 0});
%!  cfsrecorder ('out', 19, {4, 5, 0.5, 1, 1e-3, 0.25});
%!  cfsrecorder ('out', 24, {3});
%!  cfsrecorder ('result', 21, 100 * (1:sections));
%!  cfsrecorder ('pattern', 2);
%!endfunction

%!function script_one_channel (points, type, yScale)
%!  cfsrecorder ('reset');
%!  cfsrecorder ('out', 15, {1, 0, 0, 2});
%!  cfsrecorder ('out', 14, {'10:00:00', '01/02/03', ''});
%!  cfsrecorder ('out', 18, {'v', 'mV', 's', type, 0, 2, 0});
%!  cfsrecorder ('out', 19, {0, points, yScale, 1, 1, 0});
%!  cfsrecorder ('pattern', 2);
%!endfunction

%!function n = count_of (c, ordinal)
%!  n = sum ([c.ordinal] == ordinal);
%!endfunction

%!test
%! % The same description with and without the fast operations, sections
%! % chosen out of order: one call a run of consecutive sections there,
%! % one call a section and a channel here.
%! for fast = [false true]
%!   script_file (4);
%!   cfsrecorder ('fast', fast);
%!   d = cfsread ('x.cfs', 'sections', [3 4 1]);
%!   c = calls_of ();
%!   label = sprintf ('fast %d', fast);
%!   assert_same ([d.sections.number], [3 4 1], label);
%!   assert_same ([d.sections.bytes], [100 200 300], [label ': bytes, in the order asked']);
%!   assert_same ({d.sections.flagNumbers}, repmat ({[0 1]}, 1, 3), label);
%!   assert_same (d.sections(2).vars, {'abcdefgh'}, [label ': a text cut to its size']);
%!   ch = d.sections(3).channels(2);
%!   assert_same ([ch.points, ch.yScale, ch.yOffset, ch.startOffset], [5 0.5 1 4], label);
%!   assert_same (ch.xScale, double (single (1e-3)), label);
%!   assert_same (d.sections(1).data{2}, (0:4)' * 0.5 + 1, label);
%!   assert_same (d.sections(1).time{1}, 0.25 + (0:4) * double (single (1e-3)), label);
%!   if (fast)
%!     assert_same (count_of (c, 101), 2, label);
%!     runs = calls_of (102);
%!     assert_same (vertcat (runs.args), [0 0 3 2; 0 0 1 1; 0 1 3 2; 0 1 1 1], [label ': runs']);
%!     runs = calls_of (103);
%!     assert_same (vertcat (runs.args), [0 0 3 2 9; 0 0 1 1 9], [label ': runs, stride 9']);
%!     assert_same (count_of (c, 19) + count_of (c, 21) + count_of (c, 24), 0, label);
%!     assert_same (count_of (c, 17), 1, [label ': the writer only']);
%!   else
%!     assert_same (count_of (c, 101) + count_of (c, 102) + count_of (c, 103), 0, label);
%!     assert_same ([count_of(c, 24), count_of(c, 21), count_of(c, 19)], [3 3 6], label);
%!   end
%!   assert_same (count_of (c, 20), 6, [label ': one read a channel and section']);
%!   assert (c(end).ordinal == 12, [label ': not closed last']);
%!   if (fast)
%!     assert (isequal (d, slow), 'the two paths describe the file differently');
%!   else
%!     slow = d;
%!   end
%! end

%!test
%! % A fast operation that answers an error stops the read with that error.
%! script_file (2);
%! cfsrecorder ('fast', true);
%! cfsrecorder ('result', 101, -8);
%! err = [];
%! try
%!   cfsinfo ('x.cfs');
%! catch err
%! end
%! assert (! isempty (err), 'no error');
%! assert_same (err.identifier, 'tolvexan:read', 'identifier');
%! assert_same (err.message, 'cannot read ''x.cfs'': no such data section (-8)', 'message');
%! assert (calls_of ()(end).ordinal == 12, 'not closed');

%!test
%! % The caller's warning settings stay as they are, and nothing is printed
%! % for a long scaled channel (read in three pieces), with every warning
%! % off and with the defaults.
%! for quiet = [false true]
%!   script_one_channel (70000, 2, 0.5);
%!   state = warning ();
%!   if (quiet)
%!     warning ('off', 'all');
%!   end
%!   inside = warning ();
%!   lastwarn ('');
%!   [out, d] = evalc ('cfsread (''x.cfs'', ''sections'', 1)');
%!   after = warning ();
%!   said = lastwarn ();
%!   warning (state);
%!   assert_same (out, '', 'printed');
%!   assert_same (said, '', 'warned');
%!   assert (isequal (after, inside), 'warning states changed');
%!   k = (0:69999)';
%!   assert_same (d.sections.data{1}, (mod (k + 32768, 65536) - 32768) * 0.5 + 1, 'values');
%!   assert_same (count_of (calls_of (), 20), 3, 'pieces');
%! end

%!test
%! % A channel whose type code is not a sample type: no points, an empty
%! % column, raw or not; points, refused before any read (by name).
%! cases = {
%!   1, 0, false, ''
%!   1, 0, true,  ''
%!   7, 0, true,  ''
%!   1, 5, true,  'cannot read channel 0 of ''x.cfs'': its data type code 1 is not one of the sample types (2 to 6)'
%!   7, 5, false, 'cannot read channel 0 of ''x.cfs'': its data type code 7 is not one of the sample types (2 to 6)'
%! };
%! for i = 1:rows (cases)
%!   [type, points, raw, message] = cases{i, :};
%!   label = sprintf ('case %d', i);
%!   script_one_channel (points, type, 1);
%!   err = [];
%!   try
%!     d = cfsread ('x.cfs', 'raw', raw);
%!   catch err
%!   end
%!   c = calls_of ();
%!   assert (count_of (c, 20) == 0 && c(end).ordinal == 12, [label ': read, or not closed']);
%!   if (isempty (message))
%!     assert (isempty (err), [label ': ' (isempty (err) || err.message)]);
%!     assert_same (d.sections(2).data, {zeros(0, 1)}, label);
%!   else
%!     assert (! isempty (err), [label ': no error']);
%!     assert_same ({err.identifier, err.message}, {'tolvexan:read', message}, label);
%!   end
%! end

%!test
%! % A read of many sections gives for each channel its sections' runs in
%! % the order asked (numel (numbers) x 1), each what a read of it alone
%! % gives, a column: scaled doubles, or the stored class with raw; a run of
%! % no elements is empty. Without operation 104 (as in the double) each
%! % run is read with operation 20.
%! first = [0 2 0 1; 1 0 0 3];
%! count = [3 0 4 2; 2 5 0 1];
%! numbers = [2 1 3 1];
%! a = [0.5 2 1 1; 1 1 1 1];
%! b = [1 0 0 0; 0 0 0 0];
%! for raw = [false true]
%!   label = sprintf ('raw %d', raw);
%!   script_file (3);
%!   got = cfs_native ('read', 'x.cfs', 3, [1 0], numbers, [2 2], first, count, a, b, raw);
%!   assert_same (size (got), [1 2], label);
%!   assert_same (count_of (calls_of (), 20), 6, [label ': one read a run of elements']);
%!   assert_same (count_of (calls_of (), 104), 0, [label ': operation 104']);
%!   for k = 1:2
%!     assert_same (size (got{k}), [4 1], label);
%!     for i = 1:4
%!       one = cfs_native ('read', 'x.cfs', 3, 2 - k, numbers(i), 2, first(k, i), count(k, i), ...
%!                         a(k, i), b(k, i), raw);
%!       assert_same (got{k}{i}, one{1}, sprintf ('%s: channel %d, run %d', label, 2 - k, i));
%!     end
%!   end
%! end

%!test
%! % A piece whose stored bytes fail their checksum (-12) names the file,
%! % the section and the channel; the other section still reads.
%! script_one_channel (5, 2, 1);
%! cfsrecorder ('result', 20, [5 -12]);
%! err = [];
%! try
%!   cfsread ('x.cfs');
%! catch err
%! end
%! assert (! isempty (err), 'no error');
%! assert_same (err.identifier, 'tolvexan:damaged', 'identifier');
%! assert_same (err.message, ['cannot read channel 0 of data section 2 of ''x.cfs'': ' ...
%!                            'its stored bytes fail their checksum (-12)'], 'message');
%! assert (calls_of ()(end).ordinal == 12, 'not closed');
%! script_one_channel (5, 2, 1);
%! d = cfsread ('x.cfs', 'sections', 1);
%! assert_same (d.sections.data{1}, (0:4)' + 1, 'the other section');

%!test
%! % A section written in one call: two channels interleaved (spacing 4)
%! % as one image, a section variable, the append; then a refused append.
%! cfsrecorder ('reset');
%! cfsrecorder ('peek', 11, 8);
%! plan = struct ('codes', [2 2], 'spacing', [4 4], 'points', [3; 3], 'starts', [0; 2], ...
%!                'yScale', [1; 2], 'yOffset', [0; 0], 'xScale', [1; 1], 'xOffset', [0; 0], ...
%!                'flags', 5, 'bytes', 0, 'data', {{int16([1; 2; 3]), int16([-1; -2; -3])}}, ...
%!                'vars', {{2.5}}, 'varTypes', 6, 'varSizes', 8);
%! status = cfs_native ('write', 'x.cfs', 3, plan);
%! assert_same (status, [0 0 0 0], 'status');
%! c = calls_of ();
%! assert_same ([c.ordinal], [5 4 4 11 28 25], 'calls');
%! assert_same (c(1).args, [3 0 0 12], 'one write of the image');
%! assert_same (typecast (c(1).inputs{1}, 'int16'), int16 ([1 -1 2 -2 3 -3]), 'interleaved');
%! assert_same (c(3).args, [3 1 0 2 3 2 0 1 0], 'second channel described');
%! assert_same (typecast (c(4).inputs{1}, 'double'), 2.5, 'section variable');
%! assert_same (c(5).args, [3 0 5], 'appended with its size and flags');
%! cfsrecorder ('reset');
%! cfsrecorder ('result', 28, -5);
%! plan.vars = cell (0, 1);
%! plan.varTypes = zeros (1, 0);
%! plan.varSizes = zeros (1, 0);
%! assert_same (cfs_native ('write', 'x.cfs', 3, plan), [-5 2 1 -1], 'a refused append');

%!test
%! % Arguments that do not fit are refused by name before the library is
%! % called.
%! plan = struct ('codes', 2, 'spacing', 2, 'points', 3, 'starts', 0, 'yScale', 1, ...
%!                'yOffset', 0, 'xScale', 1, 'xOffset', 0, 'flags', 0, 'bytes', 0, ...
%!                'data', {{int16([1; 2; 3])}}, 'vars', {cell(0, 1)}, ...
%!                'varTypes', zeros (1, 0), 'varSizes', zeros (1, 0));
%! wrongClass = plan;
%! wrongClass.data = {[1; 2; 3]};
%! tooFew = plan;
%! tooFew.points = 4;
%! farOut = plan;
%! farOut.starts = 2^31 - 4;
%! cases = {
%!   {'read', 'x.cfs', 3, 0, 1, 2, 0, 1, 1, 0}
%!   {'read', 7, 3, 0, 1, 2, 0, 1, 1, 0, false}
%!   {'read', 'x.cfs', 3, 0, 1, 2, 0, [1 2], 1, 0, false}
%!   {'read', 'x.cfs', 3, 0, 1, 2, 0, -1, 1, 0, false}
%!   {'read', 'x.cfs', 3, 0, 1, 2, 0.5, 1, 1, 0, false}
%!   {'read', 'x.cfs', 3, 0, 1, 2, 0, 2^31, 1, 0, false}
%!   {'read', 'x.cfs', 3, 0, 1, 2, 2^31 - 2, 5, 1, 0, false}
%!   {'read', 'x.cfs', 3, 0, 1, 2, 0, 1, 1i, 0, false}
%!   {'sections', 'x.cfs', 3, [1 NaN], 0, [], []}
%!   {'sections', 'x.cfs', 3, 1, 0, 7, []}
%!   {'sections', 'x.cfs', 3, 1, -1, [], []}
%!   {'sections', 'x.cfs', 3, 1, 0, 7.5, 8}
%!   {'describe', 'x.cfs', 0.5}
%!   {'write', 'x.cfs', 3, 'plan'}
%!   {'write', 'x.cfs', 3, wrongClass}
%!   {'write', 'x.cfs', 3, tooFew}
%!   {'write', 'x.cfs', 3, farOut}
%!   {'write', 'x.cfs', 3, rmfield(plan, 'flags')}
%!   {'extremes', 'x.cfs', [1 2]}
%!   {'fly', 'x.cfs'}
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   label = sprintf ('case %d', i);
%!   err = [];
%!   try
%!     cfs_native (cases{i}{:});
%!   catch err
%!   end
%!   assert (! isempty (err), [label ': no error']);
%!   assert_same (err.identifier, 'tolvexan:badArgument', label);
%!   assert_same (cfsrecorder ('count'), 0, [label ': the library was called']);
%! end

%!test
%! % What the writer learns of many arrays in one call: the kind of each and
%! % the extremes of real full doubles, NaN ignored as min and max ignore
%! % it, for a cell of any shape.
%! cases = {
%!   % array, kind, smallest, largest
%!   [3; -1; 2],            1, -1,   3
%!   [NaN; 5; NaN; -Inf],   1, -Inf, 5
%!   [NaN NaN],             1, NaN,  NaN
%!   zeros(0, 1),           1, NaN,  NaN
%!   7,                     1, 7,    7
%!   ones(2, 2, 2),         1, 1,    1
%!   int16([1; 2]),         2, NaN,  NaN
%!   single([1; 2]),        2, NaN,  NaN
%!   true(2, 1),            2, NaN,  NaN
%!   [1; 2i],               0, NaN,  NaN
%!   sparse([1; 2]),        0, NaN,  NaN
%!   'ab',                  0, NaN,  NaN
%!   {1},                   0, NaN,  NaN
%!   struct('a', 1),        0, NaN,  NaN
%! };
%! x = reshape (cases(:, 1), 2, 7);
%! [kind, lo, hi] = cfs_native ('extremes', 'x.cfs', x);
%! assert_same (kind, reshape ([cases{:, 2}], 2, 7), 'kinds');
%! assert (isequaln (lo, reshape ([cases{:, 3}], 2, 7)) && isequaln (hi, reshape ([cases{:, 4}], 2, 7)));
%! [kind, lo, hi] = cfs_native ('extremes', 'x.cfs', {});
%! assert (isempty (kind) && isempty (lo) && isempty (hi));
