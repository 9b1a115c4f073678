% cfsGetChanData: reading a channel's elements through operation 20 in
% pieces into the end of the numEl x 1 column it returns, widened there.

%!test
%! % Piece plans: full pieces of 32767, 16383 or 8191 elements, then the
%! % rest; each piece at the next first element, at its place in the buffer
%! % and with the bytes from there to the buffer's end as its area size. The
%! % elements come back in order across pieces.
%! cfsrecorder ('reset');
%! cases = {
%!   2,     5, 5
%!   2, 32767, 32767
%!   2, 32768, [32767 1]
%!   3, 32768, [32767 1]
%!   3, 70000, [32767 32767 4466]
%!   4, 16384, [16383 1]
%!   5, 16384, [16383 1]
%!   4, 40000, [16383 16383 7234]
%!   5, 40000, [16383 16383 7234]
%!   6,  8191, 8191
%!   6,  8192, [8191 1]
%!   6, 20000, [8191 8191 3618]
%! };
%! sizes = [0 2 2 4 4 8];
%! for i = 1:rows (cases)
%!   [code, numEl, counts] = cases{i,:};
%!   what = sprintf ('%d elements of code %d', numEl, code);
%!   cfsrecorder ('reset');
%!   cfsrecorder ('pattern', code);
%!   [value, warnings, err] = data_read ('cfsGetChanData', 3, 2, 7, 100, numEl, code);
%!   data_same (err, '', what);
%!   assert (isempty (warnings), what);
%!   c = calls_of ();
%!   data_same ([c.ordinal], repmat (20, 1, numel (counts)), what);
%!   args = vertcat (c.args);
%!   done = [0, cumsum(counts(1:end-1))];
%!   area = (numEl - done) * sizes(code);
%!   data_same (args, [repmat([3 2 7], numel (counts), 1), 100 + done', counts', area'], what);
%!   data_same ([c.outSizes], area, what);
%!   data_same ([c.outOffsets], [0, counts(1:end-1) * sizes(code)], what);
%!   data_same (class (value), 'double', what);
%!   data_same (size (value), [numEl 1], what);
%!   data_same (value, data_pattern (code, 100 + (0:numEl-1)), what);
%! end

%!test
%! % Stored elements widen exactly: codes 2 and 3 read the same bits signed
%! % and unsigned, code 5 keeps infinities, NaN and subnormals, code 6 is
%! % bit for bit.
%! cfsrecorder ('reset');
%! cases = data_stored_cases ();
%! for i = 1:rows (cases)
%!   [code, bytes, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('pattern', code);
%!   cfsrecorder ('data', bytes);
%!   value = data_read ('cfsGetChanData', 1, 0, 1, 0, numel (expected), code);
%!   data_same (typecast (value, 'uint64'), typecast (expected, 'uint64'), sprintf ('case %d', i));
%! end

%!test
%! % A piece is failed when its result is 0: one warning for each failed
%! % piece, the transfer goes on and all rows come back, the failed piece's
%! % rows holding what the library left there. A result from 1 to one less
%! % than the piece's count is a short piece: one more warning at the end,
%! % with the elements that exist (other results count as whole pieces).
%! cfsrecorder ('reset');
%! msg = 'An error has occurred during reading the channel data!';
%! k = (0:69999)';
%! middle = 32768:65534;
%! cases = {
%!   'failAt', 2, 0,   1, middle
%!   'failAt', 2, -1,  0, middle
%!   'failAt', 3, 0,   1, 65535:70000
%!   'result', [0 0 0], [], 3, []
%!   'result', [5 -7 1], [], 0, []
%!   'result', [32767 100 0], [], 1, []
%! };
%! short = {{}, {}, {}, {}, {'cfsGetChanData: only 32773 of the 70000 requested elements exist'}, ...
%!          {'cfsGetChanData: only 32867 of the 70000 requested elements exist'}};
%! for i = 1:rows (cases)
%!   [action, a, b, nwarn, zeroed] = cases{i,:};
%!   cfsrecorder ('reset');
%!   if (strcmp (action, 'failAt'))
%!     cfsrecorder ('failAt', a, b);
%!   else
%!     cfsrecorder ('result', 20, a);
%!   end
%!   [value, warnings, err] = data_read ('cfsGetChanData', 1, 1, 1, 0, 70000, 2);
%!   assert (err, '');
%!   data_same (warnings, [repmat({msg}, 1, nwarn), short{i}], sprintf ('case %d', i));
%!   assert (cfsrecorder ('count'), 3);
%!   expected = data_pattern (2, k);
%!   expected(zeroed) = 0;
%!   data_same (value, expected, sprintf ('case %d', i));
%! end

%!test
%! % A library that reports fewer elements stored than asked gets one
%! % warning with how many exist; the rows it did not store read as 0.
%! cfsrecorder ('reset');
%! cfsrecorder ('data', typecast (int16 ([4 -5 6]), 'uint8'));
%! cfsrecorder ('result', 20, 3);
%! [value, warnings] = data_read ('cfsGetChanData', 1, 1, 1, 0, 5, 2);
%! data_same (warnings, {'cfsGetChanData: only 3 of the 5 requested elements exist'}, 'short');
%! assert (value, [4; -5; 6; 0; 0]);

%!test
%! % numEl reading as 0 in 32 bits prints the line, with no line end, before
%! % datatype is read: nothing is called or closed and no output is made.
%! cfsrecorder ('reset');
%! cases = {0, 0.7, -0.9, 2^32, -2^32};
%! for i = 1:numel (cases)
%!   for datatype = {2, 9, 'x'}
%!     cfsrecorder ('reset');
%!     r = run_cmd (1, 'cfsGetChanData', 3, 1, 1, 0, cases{i}, datatype{1});
%!     assert (r.printed, 'numElements=0 is not supported');
%!     assert (r.error, '');
%!     assert (r.warning, '');
%!     assert (r.made, -1);
%!     assert (cfsrecorder ('count'), 0);
%!   end
%! end

%!test
%! % A refused data type code closes the file named by the handle, whatever
%! % its value, then raises the error; nothing is read. The low 16 bits
%! % count: 65543 is code 7.
%! cfsrecorder ('reset');
%! cases = {
%!   7,     3,  5,  3
%!   1,     3,  5,  3
%!   0,     3,  5,  3
%!   -2,    3,  5,  3
%!   65543, 3,  5,  3
%!   7,     -1, 5, -1
%!   7,     2^32 + 4, 5, 4
%!   7,     3, -5,  3
%!   9,     3, 2^40 + 5, 3
%! };
%! for i = 1:rows (cases)
%!   [datatype, handle, numEl, closed] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsGetChanData', handle, 1, 1, 0, numEl, datatype);
%!   assert (ends_with (r.error, 'Unrecognised or unsupported data type, file closed'), ...
%!           sprintf ('case %d: %s', i, r.error));
%!   c = calls_of ();
%!   data_same ({c.ordinal, c.args}, {12, closed}, sprintf ('case %d', i));
%! end

%!test
%! % datatype is its low 16 bits, truncated: 2.9 and 65538 read as code 2.
%! cfsrecorder ('reset');
%! for datatype = {2.9, 65538, -65534}
%!   cfsrecorder ('reset');
%!   cfsrecorder ('data', uint8 ([255 255]));
%!   value = data_read ('cfsGetChanData', 1, 1, 1, 0, 1, datatype{1});
%!   c = calls_of (20);
%!   assert (c.args(end), 2);
%!   assert (value, -1);
%! end

%!test
%! % A negative numEl, or one whose byte total passes 2^31 - 1, is refused
%! % before anything is allocated or called: the file stays open.
%! cfsrecorder ('reset');
%! cases = {
%!   -1,        2, 'from 1 to 1073741823 for datatype 2'
%!   -70000,    3, 'from 1 to 1073741823 for datatype 3'
%!   -2^31,     6, 'from 1 to 268435455 for datatype 6'
%!   2^30,      2, 'from 1 to 1073741823 for datatype 2'
%!   2^31 - 1,  3, 'from 1 to 1073741823 for datatype 3'
%!   2^29,      4, 'from 1 to 536870911 for datatype 4'
%!   2^29,      5, 'from 1 to 536870911 for datatype 5'
%!   2^28,      6, 'from 1 to 268435455 for datatype 6'
%!   2^32 - 1,  2, 'from 1 to 1073741823 for datatype 2'
%! };
%! for i = 1:rows (cases)
%!   [numEl, datatype, limit] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsGetChanData', 3, 1, 1, 0, numEl, datatype);
%!   assert (ends_with (r.error, ['cfsGetChanData: numEl must be ', limit]), ...
%!           sprintf ('case %d: %s', i, r.error));
%!   data_same (cfsrecorder ('count'), 0, sprintf ('case %d', i));
%! end

%!test
%! % Arguments go to the library as full 32-bit values; element numbers of
%! % later pieces wrap as signed 32-bit values.
%! cfsrecorder ('reset');
%! data_read ('cfsGetChanData', 2^32 + 3, -1, 2^31, 2^31 - 1, 32768, 2);
%! c = calls_of (20);
%! assert (vertcat (c.args), [3 -1 -2^31 2^31-1 32767 65536; 3 -1 -2^31 -2^31+32766 1 2]);

%!test
%! % Fewer than 6 arguments: the count warning and nothing else; inputs after
%! % datatype are ignored.
%! cfsrecorder ('reset');
%! msg = ['cfsGetChanData: not enough parameters: need 6: handle, channel, ', ...
%!        'dSect, firstEl, numEl, datatype'];
%! for args = {{}, {1, 1, 1, 0, 5}}
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsGetChanData', args{1}{:});
%!   assert (r.warning, msg);
%!   assert (r.made, -1);
%!   assert (cfsrecorder ('count'), 0);
%! end
%! cfsrecorder ('reset');
%! r = run_cmd (1, 'cfsGetChanData', 1, 1, 1, 0, 2, 2, {'ignored'}, 'too');
%! assert (r.outputs{1}, [0; 1]);

%!test
%! % Arguments that are not real numbers are refused, naming the argument,
%! % before the library is called.
%! cfsrecorder ('reset');
%! cases = {
%!   {'h', 1, 1, 0, 5, 2}, 'handle'
%!   {1, 1, 1, [], 5, 2},  'firstEl'
%!   {1, 1, 1, 0, {5}, 2}, 'numEl'
%!   {1, 1, 1, 0, 5, []},  'datatype'
%!   {1, 1, 1, 0, 5, 2i},  'datatype'
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsGetChanData', cases{i,1}{:});
%!   assert (! isempty (strfind (r.error, ['cfsGetChanData: ', cases{i,2}, ' '])), r.error);
%!   assert (cfsrecorder ('count'), 0);
%! end

%!test
%! % A run of more than 64 MiB first asks operation 19 for the channel's
%! % points; one that passes their end (or starts before element 0) is
%! % refused with the command's own error, before anything is allocated and
%! % with the file left open. Points the library does not give count as 0.
%! past = 'cfsGetChanData: firstEl and numEl pass the end of the channel''s ';
%! cases = {
%!   % firstEl,  numEl,       code, points written,  refusal
%!   0,          2^25 + 1,    2,    {0, 2^25},       [past '33554432 points']
%!   1,          2^25,        4,    {0, 2^25},       [past '33554432 points']
%!   -1,         2^23 + 1,    6,    {0, 2^31 - 1},   [past '2147483647 points']
%!   1172454541, 982070116,   2,    {0, 2^31 - 1},   [past '2147483647 points']
%!   0,          2^24 + 1,    5,    {},              [past '0 points']
%! };
%! for i = 1:rows (cases)
%!   [first, n, code, written, refusal] = cases{i,:};
%!   label = sprintf ('case %d', i);
%!   cfsrecorder ('reset');
%!   cfsrecorder ('out', 19, written);
%!   r = run_cmd (1, 'cfsGetChanData', 7, 2, 3, first, n, code);
%!   assert (ends_with (r.error, refusal), [label ': ' r.error]);
%!   c = calls_of ();
%!   assert (isequal ([c.ordinal], 19) && isequal (c.args, [7 2 3]), label);
%! end
%! % A run that ends at the last point is read as ever, after the points.
%! cfsrecorder ('reset');
%! cfsrecorder ('pattern', 6);
%! cfsrecorder ('out', 19, {0, 5 + 2^23 + 1});
%! r = run_cmd (1, 'cfsGetChanData', 7, 2, 3, 5, 2^23 + 1, 6);
%! assert (isempty (r.error), r.error);
%! assert (isequal (r.outputs{1}([1 end]), [5; 2^23 + 5]));
%! c = calls_of ();
%! assert (c(1).ordinal, 19);
%! assert (all ([c(2:end).ordinal] == 20) && numel (c) == 1 + ceil ((2^23 + 1) / 8191));
