function v = cfs_text_checked (v, most, what, bad)
  % Text v as a row, checked: a character row (or empty) of at most `most`
  % characters with no zero character; `what` names it in the error
  % raised through bad.
  if (~ (ischar (v) && (isrow (v) || isempty (v))))
    bad ('%s must be a text (a character row), not %s', what, cfs_shown (v));
  end
  if (numel (v) > most)
    bad ('%s ''%s'' is longer than %d characters', what, v, most);
  end
  if (any (v == 0))
    bad ('%s must not contain a zero character', what);
  end
  v = reshape (v, 1, []);
end
