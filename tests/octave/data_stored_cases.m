function cases = data_stored_cases ()
  % Stored elements and the doubles the readers must make of them, to be
  % compared bit for bit: rows of {code, stored bytes (uint8 row), expected
  % column}.
  b16 = @(v) typecast (int16 (v), 'uint8');
  nanWithPayload = uint8 ([35 1 0 0 0 0 248 255]);  % 0xFFF8000000000123
  doubles = [typecast([pi, -0, realmax, 2^-1074], 'uint8'), nanWithPayload];
  cases = {
    2, b16([0 1 -1 32767 -32768]),                     [0; 1; -1; 32767; -32768]
    2, uint8([255 255 0 128 255 127]),                 [-1; -32768; 32767]
    3, uint8([255 255 0 128 255 127 1 0]),             [65535; 32768; 32767; 1]
    4, typecast(int32([-2^31, 2^31-1, -1, 123456789]), 'uint8'), ...
       [-2^31; 2^31-1; -1; 123456789]
    5, typecast(single([1.1, -Inf, Inf, NaN, 2^-149, -0]), 'uint8'), ...
       [double(single(1.1)); -Inf; Inf; NaN; 2^-149; -0]
    6, doubles,                                        typecast(doubles, 'double')'
  };
end
