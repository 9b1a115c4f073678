% cfsReadData: reading a data section's stored bytes through operation 22
% in pieces at consecutive offsets into the end of the column it returns,
% widened there into doubles.

%!test
%! % Piece plans: full pieces of 65534, 65532 or 65528 bytes, then the rest,
%! % each at the offset after the previous one and at its place in the
%! % buffer. The elements come back in order across pieces.
%! cfsrecorder ('reset');
%! cases = {
%!   2,     5, 10
%!   2, 32767, 65534
%!   2, 32768, [65534 2]
%!   3, 70000, [65534 65534 8932]
%!   4, 16384, [65532 4]
%!   5, 16384, [65532 4]
%!   4, 40000, [65532 65532 28936]
%!   6,  8191, 65528
%!   6,  8192, [65528 8]
%!   6, 20000, [65528 65528 28944]
%! };
%! sizes = [0 2 2 4 4 8];
%! start = 800;
%! for i = 1:rows (cases)
%!   [code, points, bytes] = cases{i,:};
%!   what = sprintf ('%d points of code %d', points, code);
%!   cfsrecorder ('reset');
%!   cfsrecorder ('pattern', code);
%!   [value, warnings, err] = data_read ('cfsReadData', 3, 7, start, points, code);
%!   data_same (err, '', what);
%!   assert (isempty (warnings), what);
%!   c = calls_of ();
%!   data_same ([c.ordinal], repmat (22, 1, numel (bytes)), what);
%!   offsets = start + [0, cumsum(bytes(1:end-1))];
%!   data_same (vertcat (c.args), [repmat([3 7], numel (bytes), 1), offsets', bytes'], what);
%!   data_same ([c.outSizes], bytes, what);
%!   data_same ([c.outOffsets], [0, bytes(1:end-1)], what);
%!   data_same (class (value), 'double', what);
%!   data_same (size (value), [points 1], what);
%!   first = start / sizes(code);
%!   data_same (value, data_pattern (code, first + (0:points-1)), what);
%! end

%!test
%! % Stored bytes widen exactly, as in cfsGetChanData.
%! cfsrecorder ('reset');
%! cases = data_stored_cases ();
%! for i = 1:rows (cases)
%!   [code, bytes, expected] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('data', bytes);
%!   value = data_read ('cfsReadData', 1, 1, 0, numel (expected), code);
%!   data_same (typecast (value, 'uint64'), typecast (expected, 'uint64'), sprintf ('case %d', i));
%! end

%!test
%! % startOffset is a scalar argument: 2.9 starts at byte 2, 0 at the start.
%! cfsrecorder ('reset');
%! for start = {0, 2.9, 2^32 + 6}
%!   cfsrecorder ('reset');
%!   cfsrecorder ('data', uint8 (1:20));
%!   value = data_read ('cfsReadData', 1, 1, start{1}, 2, 3);
%!   first = fix (mod (start{1}, 2^32));
%!   assert (calls_of (22).args, [1 1 first 4]);
%!   assert (value, double (first + [1; 3]) + 256 * double (first + [2; 4]));
%! end

%!test
%! % A piece is failed when its result is not 0 (the reverse of
%! % cfsGetChanData): one warning for each, the transfer goes on and all rows
%! % come back, the failed piece's rows holding what the library left there.
%! cfsrecorder ('reset');
%! msg = 'An error has occurred during reading the channel data!';
%! k = (0:69999)';
%! cases = {
%!   'failAt', 2, -1,  1, 32768:65534
%!   'failAt', 2, 0,   0, 32768:65534
%!   'failAt', 1, 7,   1, 1:32767
%!   'result', [0 -1 0], [], 1, []
%!   'result', [65536 0 0], [], 0, []
%!   'result', [-1 -2 3], [], 3, []
%! };
%! for i = 1:rows (cases)
%!   [action, a, b, nwarn, zeroed] = cases{i,:};
%!   cfsrecorder ('reset');
%!   if (strcmp (action, 'failAt'))
%!     cfsrecorder ('failAt', a, b);
%!   else
%!     cfsrecorder ('result', 22, a);
%!   end
%!   [value, warnings, err] = data_read ('cfsReadData', 1, 1, 0, 70000, 2);
%!   assert (err, '');
%!   data_same (warnings, repmat ({msg}, 1, nwarn), sprintf ('case %d', i));
%!   assert (cfsrecorder ('count'), 3);
%!   expected = data_pattern (2, k);
%!   expected(zeroed) = 0;
%!   data_same (value, expected, sprintf ('case %d', i));
%! end

%!test
%! % A number of points of 0 or less is an error before datatype is judged;
%! % a refused code is an error that leaves the file open. Nothing is called.
%! cfsrecorder ('reset');
%! points = 'No of points must be > 0';
%! code = 'Unrecognised or unsupported data type';
%! cases = {
%!   0,      2, points
%!   0.5,    2, points
%!   -3,     2, points
%!   -2^31,  9, points
%!   2^32,   2, points
%!   -3,     7, points
%!   5,      7, code
%!   5,      1, code
%!   5,      0, code
%!   5,     -1, code
%!   5,  65543, code
%! };
%! for i = 1:rows (cases)
%!   [n, datatype, msg] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsReadData', 3, 1, 0, n, datatype);
%!   assert (ends_with (r.error, msg), sprintf ('case %d: %s', i, r.error));
%!   assert (! ends_with (r.error, 'file closed'));
%!   data_same (cfsrecorder ('count'), 0, sprintf ('case %d', i));
%! end

%!test
%! % A number of points whose byte total passes 2^31 - 1 is refused before
%! % anything is allocated or called.
%! cfsrecorder ('reset');
%! cases = {
%!   2^30,     2, 'from 1 to 1073741823 for datatype 2'
%!   2^31 - 1, 3, 'from 1 to 1073741823 for datatype 3'
%!   2^29,     5, 'from 1 to 536870911 for datatype 5'
%!   2^28,     6, 'from 1 to 268435455 for datatype 6'
%! };
%! for i = 1:rows (cases)
%!   [n, datatype, limit] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsReadData', 3, 1, 0, n, datatype);
%!   assert (ends_with (r.error, ['cfsReadData: points must be ', limit]), ...
%!           sprintf ('case %d: %s', i, r.error));
%!   data_same (cfsrecorder ('count'), 0, sprintf ('case %d', i));
%! end

%!test
%! % Input counts other than 6 or 7 give the count warning, spelled as the
%! % users know it, and nothing else; an input 6 is ignored.
%! cfsrecorder ('reset');
%! msg = ['cfsReaddata: not enough parameters: need file handle, dataSection, ', ...
%!        'startOffset, no. of points and datatype'];
%! for args = {{}, {1, 1, 0, 5}, {1, 1, 0, 5, 2, 0, 0}}
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsReadData', args{1}{:});
%!   assert (r.warning, msg);
%!   assert (r.made, -1);
%!   assert (cfsrecorder ('count'), 0);
%! end
%! cfsrecorder ('reset');
%! r = run_cmd (1, 'cfsReadData', 1, 1, 0, 2, 2, {'ignored'});
%! assert (r.outputs{1}, [0; 1]);

%!test
%! % Arguments that are not real numbers are refused, naming the argument,
%! % before the library is called.
%! cfsrecorder ('reset');
%! cases = {
%!   {1, 'a', 0, 5, 2}, 'dataSection'
%!   {1, 1, {}, 5, 2},  'startOffset'
%!   {1, 1, 0, [], 2},  'points'
%!   {1, 1, 0, 5, 'x'}, 'datatype'
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsReadData', cases{i,1}{:});
%!   assert (! isempty (strfind (r.error, ['cfsReadData: ', cases{i,2}, ' '])), r.error);
%!   assert (cfsrecorder ('count'), 0);
%! end

%!test
%! % A run of more than 64 MiB first asks operation 21 for the section's size;
%! % one that passes its end (or starts before it) is refused with the
%! % command's own error, before anything is allocated and with the file
%! % left open. 64 MiB exactly goes straight to the pieces.
%! past = 'cfsReadData: startOffset and points pass the end of the data section''s ';
%! cases = {
%!   % start,      points,     code, size,           refusal
%!   1172454541,   982070116,  2,    2^31 - 1,       [past '2147483647 bytes']
%!   0,            2^23 + 1,   6,    2^26,           [past '67108864 bytes']
%!   8,            2^24 + 1,   4,    2^26 + 11,      [past '67108875 bytes']
%!   -1,           2^23 + 1,   6,    2^31 - 1,       [past '2147483647 bytes']
%!   0,            2^25 + 1,   3,    -8,             'cfsReadData: startOffset and points pass the end of the data section, whose size the library does not give (result -8)'
%! };
%! for i = 1:rows (cases)
%!   [start, n, code, size, refusal] = cases{i,:};
%!   label = sprintf ('case %d', i);
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 21, size);
%!   r = run_cmd (1, 'cfsReadData', 7, 3, start, n, code);
%!   assert (ends_with (r.error, refusal), [label ': ' r.error]);
%!   c = calls_of ();
%!   assert (isequal ([c.ordinal], 21) && isequal (c.args, [7 3]), label);
%! end
%! % Runs that end at the section's end are read as ever, after the size.
%! for run = {{8, 2^23 + 1, 6, 8 + 8 * (2^23 + 1)}, {0, 2^23, 6, 0}}
%!   [start, n, code, size] = run{1}{:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('pattern', 6);
%!   cfsrecorder ('result', 21, size);
%!   r = run_cmd (1, 'cfsReadData', 7, 3, start, n, code);
%!   assert (isempty (r.error), r.error);
%!   assert (isequal (r.outputs{1}([1 end]), [start / 8; start / 8 + n - 1]));
%!   c = calls_of ();
%!   large = n * 8 > 2^26;
%!   assert (sum ([c.ordinal] == 21), double (large));
%!   assert (sum ([c.ordinal] == 22), ceil (n / 8191));
%!   clear r c;
%! end
