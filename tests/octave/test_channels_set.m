% Setting channel descriptions: cfsSetFileChan (operation 3) and
% cfsSetDSChan (operation 4), their argument order, text limits, widths and
% count warnings.

%!test
%! % cfsSetFileChan passes handle and channel, the three texts, then the four
%! % numbers truncated but not narrowed, each in its own place.
%! cfsrecorder ('reset');
%! r = run_cmd (0, 'cfsSetFileChan', 3.9, 2^32 + 2, 'Voltage', 'mV', 'ms', ...
%!              200, -129, 70000, -2^31);
%! assert (isempty (r.error) && isempty (r.warning), [r.error r.warning]);
%! c = calls_of (3);
%! assert (numel (c), 1);
%! assert (c.args, [3, 2, 200, -129, 70000, -2^31]);
%! assert (c.texts, {'Voltage', 'mV', 'ms'});
%! assert (cfsrecorder ('count'), 1);

%!test
%! % Texts: the name is cut at 20 characters and each unit at 8; texts that
%! % fit pass whole, an empty text passes as a lone terminator.
%! a = char (mod (0:29, 26) + 'a');
%! cases = {
%!   a(1:25),  a(1:9),  a(1:12),   a(1:20),  a(1:8),  a(1:8)
%!   a(1:20),  a(1:8),  a(1:7),    a(1:20),  a(1:8),  a(1:7)
%!   a(1:21),  '',      'x',       a(1:20),  '',      'x'
%!   '',       'mV',    a(1:30),   '',       'mV',    a(1:8)
%!   a(1:19),  a(1:30), '',        a(1:19),  a(1:8),  ''
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (0, 'cfsSetFileChan', 1, 0, cases{i,1:3}, 2, 0, 2, 0);
%!   assert (isempty (r.error), r.error);
%!   c = calls_of (3);
%!   assert (isequal (c.texts, cases(i,4:6)), sprintf ('case %d', i));
%! end

%!test
%! % Both set commands accept any output count and make no output; inputs
%! % after the ninth argument are ignored, whatever they are.
%! cases = {
%!   'cfsSetFileChan', 3, {1, 2, 'n', 'y', 'x', 3, 4, 5, 6},       [1 2 3 4 5 6]
%!   'cfsSetDSChan',   4, {1, 2, 3, 4, 5, 0.5, 1.5, 2.5, 3.5}, [1 2 3 4 5 0.5 1.5 2.5 3.5]
%! };
%! for i = 1:rows (cases)
%!   [name, ord, args, expected] = cases{i,:};
%!   for nout = 0:2
%!     cfsrecorder ('reset');
%!     r = run_cmd (nout, name, args{:}, 99, {}, 'extra');
%!     label = sprintf ('%s with %d outputs', name, nout);
%!     assert (isempty (r.error) && isempty (r.warning), label);
%!     assert (isequal (r.made, -(nout > 0)), label);
%!     c = calls_of (ord);
%!     assert (isequal (numel (c), 1), label);
%!     assert (isequal (c.args, expected), label);
%!   end
%! end

%!test
%! % Fewer than nine arguments: the warning alone; nothing is read, called
%! % or made, so a bad argument among the few is not noticed either.
%! msg = {'cfsSetFileChan: not enough parameters: need 9 - see CFS definitions', ...
%!        'cfsSetDSChan: not enough parameters: need 9 - see CFS definitions'};
%! names = {'cfsSetFileChan', 'cfsSetDSChan'};
%! for k = 1:2
%!   for args = {{}, {1, 2, 'n', 'y', 'x', 3, 4, 5}, {{}, 'bad', 3}}
%!     cfsrecorder ('reset');
%!     r = run_cmd (1, names{k}, args{1}{:});
%!     label = sprintf ('%s with %d arguments', names{k}, numel (args{1}));
%!     assert (isequal (r.warning, msg{k}), label);
%!     assert (isempty (r.error), label);
%!     assert (isequal (r.made, -1), label);
%!     assert (isequal (cfsrecorder ('count'), 0), label);
%!   end
%! end

%!test
%! % cfsSetDSChan: five 32-bit integers truncated toward zero, then four reals
%! % rounded to the nearest single (ties to even, beyond range to infinity),
%! % never truncated. Each real field has its own value, so a swap shows.
%! cases = {
%!   {7, 1, 0, 2.9, -2.9},        [7 1 0 2 -2]
%!   {2^32 + 5, -1, 2^31, 0, 70000}, [5 -1 -2^31 0 70000]
%! };
%! reals = {
%!   {0.1, 2^24 + 1, 2.75, -2.5},      [0.10000000149011612, 2^24, 2.75, -2.5]
%!   {2^24 + 3, 1e39, -1e39, 1e-50},   [2^24 + 4, Inf, -Inf, 0]
%!   {single(0.1), int16(-3), true, [0.25 9]}, [double(single(0.1)), -3, 1, 0.25]
%! };
%! for i = 1:rows (cases)
%!   for j = 1:rows (reals)
%!     cfsrecorder ('reset');
%!     r = run_cmd (0, 'cfsSetDSChan', cases{i,1}{:}, reals{j,1}{:});
%!     assert (isempty (r.error), r.error);
%!     c = calls_of (4);
%!     assert (isequal (c.args, [cases{i,2}, reals{j,2}]), sprintf ('case %d, %d', i, j));
%!   end
%! end
%! cfsrecorder ('reset');
%! run_cmd (0, 'cfsSetDSChan', 1, 2, 3, 4, 5, NaN, 0, 0, 0);
%! assert (isnan (calls_of (4).args(6)));

%!test
%! % Arguments of the wrong kind are refused by name before the library is
%! % called, including once the text buffers have been taken.
%! ok = {1, 2, 'n', 'y', 'x', 3, 4, 5, 6};
%! cases = {
%!   'cfsSetFileChan', 3, 42,        'cfsSetFileChan: chanName must be a character array'
%!   'cfsSetFileChan', 5, {'x'},     'cfsSetFileChan: xUnits must be a character array'
%!   'cfsSetFileChan', 9, 'z',       'cfsSetFileChan: other must be a real numeric or logical value with at least one element'
%!   'cfsSetFileChan', 1, [],        'cfsSetFileChan: handle must be a real numeric or logical value with at least one element'
%!   'cfsSetDSChan',   6, 'a',       'cfsSetDSChan: yScale must be a real numeric or logical value with at least one element'
%!   'cfsSetDSChan',   9, zeros(0,2),'cfsSetDSChan: xOffset must be a real numeric or logical value with at least one element'
%!   'cfsSetDSChan',   8, 1i,        'cfsSetDSChan: xScale must be a real numeric or logical value with at least one element'
%!   'cfsSetDSChan',   3, struct(), 'cfsSetDSChan: dataSection must be a real numeric or logical value with at least one element'
%! };
%! for i = 1:rows (cases)
%!   [name, pos, bad, msg] = cases{i,:};
%!   args = ok;
%!   if (strcmp (name, 'cfsSetDSChan'))
%!     args = {1, 2, 3, 4, 5, 0.5, 1.5, 2.5, 3.5};
%!   end
%!   args{pos} = bad;
%!   cfsrecorder ('reset');
%!   r = run_cmd (0, name, args{:});
%!   assert (ends_with (r.error, msg), r.error);
%!   assert (isequal (cfsrecorder ('count'), 0), msg);
%! end
