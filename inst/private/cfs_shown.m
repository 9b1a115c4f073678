function t = cfs_shown (v)
  % A value as an error message shows it.
  if (ischar (v) && (isrow (v) || isempty (v)))
    t = ['''' v ''''];
  elseif (isnumeric (v) && isscalar (v))
    t = num2str (v);
  else
    t = ['a ' class(v)];
  end
end
