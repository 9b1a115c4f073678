% cfsWriteData: a row vector converted in one pass into stored elements and
% written through operation 5 in pieces of 65528 bytes at consecutive
% offsets; the last piece's result comes back.

%!test
%! % Conversions: codes 2 and 3 store the low 16 bits of the value truncated
%! % toward zero, code 4 the low 32 bits; NaN and infinities store 0 under
%! % codes 2 to 4. Code 5 stores the nearest single, out of range values
%! % becoming infinities; code 6 the doubles bit for bit.
%! cfsrecorder ('reset');
%! u16 = @(v) typecast (uint16 (v), 'uint8');
%! i32 = @(v) typecast (int32 (v), 'uint8');
%! odd = typecast (uint8 ([35 1 0 0 0 0 248 255]), 'double');  % NaN with a payload
%! cases = {
%!   2, [1 -1 2.9 -2.9 70000],            u16([1 65535 2 65534 4464])
%!   3, [1 -1 65535 65536.7 40000],       u16([1 65535 65535 0 40000])
%!   2, [NaN Inf -Inf -32768 -32769],     u16([0 0 0 32768 32767])
%!   3, [-0.9 2^32+7 -2^63 2^63 1e300],   u16([0 7 0 0 0])
%!   4, [1.9 -1.9 3e9],                   i32([1 -1 -1294967296])
%!   4, [NaN Inf -Inf 2^31 -2^31-1],      i32([0 0 0 -2^31 2^31-1])
%!   5, [1.1 -2.5 1e40 -1e40],            typecast(single([1.1 -2.5 Inf -Inf]), 'uint8')
%!   5, [NaN realmax 1+2^-24 2^-150],     typecast(single([NaN Inf 1 0]), 'uint8')
%!   6, [pi -0 odd Inf 2^-1074],          typecast([pi -0 odd Inf 2^-1074], 'uint8')
%!   2, 7,                                u16(7)
%!   2, reshape(1:6, 1, 3, 2),            u16(1:6)
%! };
%! for i = 1:rows (cases)
%!   [code, values, stored] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsWriteData', 3, 2, 100, code, values);
%!   data_same (r.error, '', sprintf ('case %d', i));
%!   c = calls_of ();
%!   data_same ([c.ordinal], 5, sprintf ('case %d', i));
%!   data_same (c.args, [3 2 100 numel(stored)], sprintf ('case %d', i));
%!   data_same (c.inputs{1}, stored, sprintf ('case %d', i));
%!   data_same (r.outputs{1}, 0, sprintf ('case %d', i));
%! end

%!test
%! % Piece plans: 65528 bytes a piece, the last one with the rest, at
%! % offsets stepping 65528 from startOffset and stepping 65528 bytes
%! % through the source (for code 6, the array's own data); the elements
%! % arrive in order across pieces.
%! cfsrecorder ('reset');
%! cases = {
%!   2, 32764, 65528
%!   2, 32765, [65528 2]
%!   3, 70000, [65528 65528 8944]
%!   4, 16382, 65528
%!   4, 40000, [65528 65528 28944]
%!   5, 16383, [65528 4]
%!   6,  8191, 65528
%!   6,  8192, [65528 8]
%!   6, 20000, [65528 65528 28944]
%! };
%! start = 1000;
%! for i = 1:rows (cases)
%!   [code, n, bytes] = cases{i,:};
%!   what = sprintf ('%d elements of code %d', n, code);
%!   k = 0:n-1;
%!   switch (code)
%!     case {2, 3}
%!       values = mod (k, 65536) - 30000;
%!       stored = typecast (uint16 (mod (values, 65536)), 'uint8');
%!     case 4
%!       values = k * 3 - 50000;
%!       stored = typecast (int32 (values), 'uint8');
%!     case 5
%!       values = k + 0.25;
%!       stored = typecast (single (values), 'uint8');
%!     case 6
%!       values = k * pi;
%!       stored = typecast (values, 'uint8');
%!   end
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsWriteData', 3, 2, start, code, values);
%!   data_same (r.error, '', what);
%!   c = calls_of ();
%!   data_same ([c.ordinal], repmat (5, 1, numel (bytes)), what);
%!   offsets = start + [0, cumsum(bytes(1:end-1))];
%!   data_same (vertcat (c.args), [repmat([3 2], numel (bytes), 1), offsets', bytes'], what);
%!   data_same ([c.inOffsets], [0, bytes(1:end-1)], what);
%!   pieces = [c.inputs];
%!   data_same ([pieces{:}], stored, what);
%! end

%!test
%! % The output is the last piece's result, sign-extended; earlier results
%! % are not judged and every piece is written.
%! cfsrecorder ('reset');
%! cases = {
%!   [-3 0 0],       0
%!   [0 0 -3],       -3
%!   [0 0 65535],    -1
%!   [5 6 32768],    -32768
%! };
%! for i = 1:rows (cases)
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 5, cases{i,1});
%!   r = run_cmd (1, 'cfsWriteData', 1, 1, 0, 6, zeros (1, 20000));
%!   data_same (numel (calls_of (5)), 3, sprintf ('case %d', i));
%!   data_same (r.outputs{1}, cases{i,2}, sprintf ('case %d', i));
%! end

%!test
%! % A write that would pass 2^31 - 1 bytes reaches the library only as the
%! % piece that crosses the limit, whose refusal is the result: nothing of it
%! % is written. One that ends at the limit is written whole.
%! cfsrecorder ('reset');
%! top = 2^31 - 1;
%! cases = {
%!   top - 65538,  20000, top - 10,    65528
%!   top - 131056, 20000, top,         28944
%!   top - 100,    20000, top - 100,   65528
%!   top,          1,     top,         8
%!   top - 159999, 20000, top - 159999 + 131056, 28944
%! };
%! for i = 1:rows (cases)
%!   [start, n, offset, bytes] = cases{i,:};
%!   cfsrecorder ('reset');
%!   cfsrecorder ('result', 5, -10);
%!   r = run_cmd (1, 'cfsWriteData', 3, 0, start, 6, 1:n);
%!   c = calls_of (5);
%!   data_same (vertcat (c.args), [3 0 offset bytes], sprintf ('case %d', i));
%!   data_same (r.outputs{1}, -10, sprintf ('case %d', i));
%! end
%! cfsrecorder ('reset');
%! r = run_cmd (1, 'cfsWriteData', 3, 0, top - 160000, 6, 1:20000);
%! data_same (numel (calls_of (5)), 3, 'ending at the limit');
%! data_same (r.outputs{1}, 0, 'ending at the limit');

%!test
%! % More than one row: the row warning, before the data type is judged;
%! % nothing is written or closed and no output is made.
%! cfsrecorder ('reset');
%! for values = {zeros(2, 3), [1; 2], ones(3, 1, 2)}
%!   for datatype = {2, 9}
%!     cfsrecorder ('reset');
%!     r = run_cmd (1, 'cfsWriteData', 3, 1, 0, datatype{1}, values{1});
%!     assert (r.warning, 'cfsWriteData: data not written - only 1 row vectors are allowed');
%!     assert (r.error, '');
%!     assert (r.made, -1);
%!     assert (cfsrecorder ('count'), 0);
%!   end
%! end

%!test
%! % A refused data type code closes the file only when the handle's low 16
%! % bits are 0 or more, then raises the error; nothing is written. Empty
%! % data is still refused.
%! cfsrecorder ('reset');
%! cases = {
%!   7,     3,        1:5,        3
%!   1,     3,        1:5,        3
%!   -1,    0,        1:5,        0
%!   65543, 3,        1:5,        3
%!   9,     65539,    1:5,        65539
%!   7,     -1,       1:5,        []
%!   7,     32768,    1:5,        []
%!   7,     -32769,   1:5,        -32769
%!   7,     2^31,     1:5,        -2^31
%!   7,     3,        [],         3
%!   7,     3,        zeros(0, 4), 3
%! };
%! for i = 1:rows (cases)
%!   [datatype, handle, values, closed] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsWriteData', handle, 1, 0, datatype, values);
%!   assert (ends_with (r.error, 'cfsWriteData: file closed - datatype not supported'), ...
%!           sprintf ('case %d: %s', i, r.error));
%!   c = calls_of ();
%!   if (isempty (closed))
%!     data_same (numel (c), 0, sprintf ('case %d', i));
%!   else
%!     data_same ({c.ordinal, c.args}, {12, closed}, sprintf ('case %d', i));
%!   end
%! end

%!test
%! % No elements (no columns, or no rows but some columns): nothing is
%! % written and the output is 0.
%! cfsrecorder ('reset');
%! for values = {[], zeros(1, 0), zeros(0, 3)}
%!   for datatype = {2, 6}
%!     cfsrecorder ('reset');
%!     cfsrecorder ('result', 5, -4);
%!     r = run_cmd (1, 'cfsWriteData', 3, 1, 0, datatype{1}, values{1});
%!     assert (r.error, '');
%!     assert (r.outputs{1}, 0);
%!     assert (cfsrecorder ('count'), 0);
%!   end
%! end

%!test
%! % Data of another class than real double is refused, naming the
%! % argument, before anything is written or closed.
%! cfsrecorder ('reset');
%! cases = {int16([1 2]), single([1 2]), 'ab', {1 2}, true, [1+2i 3], sparse([1 2]), ...
%!          int8(zeros(2, 2)), struct('a', 1)};
%! for i = 1:numel (cases)
%!   for datatype = {2, 9}
%!     cfsrecorder ('reset');
%!     r = run_cmd (1, 'cfsWriteData', 3, 1, 0, datatype{1}, cases{i});
%!     assert (ends_with (r.error, 'cfsWriteData: data must be a real double array'), ...
%!             sprintf ('case %d: %s', i, r.error));
%!     data_same (cfsrecorder ('count'), 0, sprintf ('case %d', i));
%!   end
%! end

%!test
%! % Scalar arguments go to the library as full 32-bit values; datatype is
%! % its low 16 bits, truncated.
%! cfsrecorder ('reset');
%! run_cmd (1, 'cfsWriteData', 2^32 + 3, -1, 2^31 - 65537, 65538.9, zeros (1, 32768));
%! c = calls_of (5);
%! assert (vertcat (c.args), [3 -1 2^31-65537 65528; 3 -1 2^31-9 8]);

%!test
%! % Any input count but 6: the count warning and nothing else.
%! cfsrecorder ('reset');
%! msg = 'cfsWriteData: not enough parameters: need 5 - see help file';
%! for args = {{}, {1, 1, 0, 2}, {1, 1, 0, 2, 1:3, 0}}
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, 'cfsWriteData', args{1}{:});
%!   assert (r.warning, msg);
%!   assert (r.made, -1);
%!   assert (cfsrecorder ('count'), 0);
%! end
