function assert_same (observed, expected, label)
  % assert(observed, expected) with a label in the message; Octave's own
  % three-argument assert takes its third argument as a tolerance.
  if (! isequal (observed, expected))
    error ('%s: observed %s, expected %s', label, disp_text (observed), disp_text (expected));
  end
end

function t = disp_text (v)
  t = strtrim (disp (v));
  if (ischar (v))
    t = ['"', v, '"'];
  end
end
