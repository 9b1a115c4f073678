function v = data_pattern (code, k)
  % Elements k (a vector) of the recording double's pattern as the module
  % returns them for data type code `code`, as a column: the double stores
  % element k as k in that code's type.
  k = k(:);
  switch (code)
    case 2
      v = mod (k + 32768, 65536) - 32768;
    case 3
      v = mod (k, 65536);
    case 5
      v = double (single (k));
    otherwise
      v = k;
  end
end
